// The command line's gray-table commands: histogram, map and profile, run
// with the palette manager's and the profiler's rules.
#pragma once
#include "app/cli.h"

int HistogramCommand(CliCall& call);
int MapCommand(CliCall& call);
int ProfileCommand(CliCall& call);
// The user raw type from "oxl.ini" in the current directory, when there is one
// (silently when there is none); the defaults otherwise.
void LoadUserSettings(ReadSettings& settings);
