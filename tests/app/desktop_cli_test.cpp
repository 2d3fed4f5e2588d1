// The desktop's forms of the command line: which arguments start it, and the
// refusals that come before any window.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "app/desktop.h"
#include "app/start.h"

namespace {
// Checks in process which arguments start the desktop and which desktop options are refused with
// status 2 and the usage text. Both tests turn their word lists into main-style arguments with
// Argv, which puts the program name into the caller's vector and returns pointers into its
// strings, so that vector must stay alive and unchanged while the pointers are in use.
std::vector<char*> Argv(std::vector<std::string>& args)
{
    args.insert(args.begin(), "ordwell");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}
}  // namespace

TEST(DesktopCommandLine, WhatStartsTheDesktop)
{
    struct {
        std::vector<std::string> args;
        bool desktop;
    } cases[] = {
        {{}, true},           {{"--screen", "800x600"}, true}, {{"--headless"}, true},     {{"--scale", "2"}, true},
        {{"lena.pcx"}, true}, {{"dir/frame"}, true},           {{"info", "x.pcx"}, false}, {{"frobnicate"}, false},
        {{"--bogus"}, false},
    };
    for (auto& c : cases) {
        std::string what;
        // Joined before Argv adds the program name, so the message shows only the case's own
        // words.
        for (auto& a : c.args) what += a + " ";
        std::vector<char*> argv = Argv(c.args);
        // The size is read after Argv, so it counts the program name: {"--scale", "2"} gives 3.
        EXPECT_EQ(IsDesktopCommandLine((int)c.args.size(), argv.data()), c.desktop) << what;
    }
}

TEST(DesktopCommandLine, BadOptionsGiveUsageBeforeAnyWindow)
{
    std::vector<std::string> bad[] = {
        {"--scale", "0"},      {"--scale", "x"},           {"--scale"},
        {"--screen", "10x10"}, {"--screen", "800"},        {"--headless"},
        {"--script", "s"},     {"--headless", "--script"}, {"--screen", "800x600", "--frobnicate"},
    };
    for (auto args : bad) {
        std::string what;
        for (auto& a : args) what += a + " ";
        std::vector<char*> argv = Argv(args);
        testing::internal::CaptureStderr();
        int rc = RunDesktop((int)args.size(), argv.data());
        // Capturing ends before the checks, so their own output is not swallowed.
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(rc, 2) << what;
        EXPECT_NE(err.find("usage: ordwell [--screen WxH] [--scale N] [FILE...]"), std::string::npos) << what << err;
    }
}
