// The user raw type the command line and Python read with.
#pragma once
#include "app/cli.h"

// The user raw type from "oxl.ini" in the current directory, when there is one
// (silently when there is none); the defaults otherwise.
void LoadUserSettings(ReadSettings& settings);
