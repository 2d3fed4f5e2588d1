// The desktop's shared numbers: the main menu's commands and the ranges the
// desktop dispatches by, the module buttons' first number, the controls of the desktop's
// own dialogs that a template and a dialog procedure both name, the About
// box's bitmap, the self-posted steps of the geometry dialogs and the
// progress strip's messages. Here, in control/, so the templates and the
// command table (app/), the dialog procedures (control/) and the tool modules
// (modules/) all reach one definition.
//
// Each tool module keeps its own numbers in its own header (modules/convolve.h,
// modules/histo.h, ...): the command that opens it, which only its row of the
// tool table and its tests name, and its dialog and menu numbers.
#pragma once
#include "platform/win16.h"

// ============================================================ main menu "OXL"
// Grouped by hundreds per pull-down: ToggleMenuState finds an item's
// pull-down as command / 100 - 1.

// File: commands that need no image.
constexpr int IDM_FILE_FIRST = 101;
constexpr int IDM_NEW = 101;
constexpr int IDM_OPEN = 102;
constexpr int IDM_SAVE = 103;
constexpr int IDM_SAVEAS = 104;
constexpr int IDM_PRINT = 105;         // grayed, no action
constexpr int IDM_PAGESETUP = 106;     // grayed, no action
constexpr int IDM_PRINTERSETUP = 107;  // grayed, no action
constexpr int IDM_EXIT = 108;
constexpr int IDM_USERTYPE = 109;
constexpr int IDM_FILE_LAST = 199;

// Edit, View, Image and Tools: commands on the source window's image, run
// only while there is one.
constexpr int IDM_IMAGE_FIRST = 201;
constexpr int IDM_UNDO = 210;
constexpr int IDM_DUPLICATE = 250;
constexpr int IDM_SELECTALL = 260;
constexpr int IDM_ONETOONE = 310;
constexpr int IDM_ZOOMIN = 320;
constexpr int IDM_ZOOMOUT = 330;
constexpr int IDM_INFO = 340;
constexpr int IDM_SCALE = 410;
constexpr int IDM_TRANSFORM = 420;
constexpr int IDM_FRAME = 430;
constexpr int IDM_CAPTURE = 450;  // grayed, no action
// Tools: the tool modules' items, each tool's number in its own header and
// its row of the tool table (modules/tools.cpp).
constexpr int IDM_TOOLS_FIRST = 601;
constexpr int IDM_TOOLS_LAST = 699;
constexpr int IDM_IMAGE_LAST = 899;

// The desktop's own commands.
constexpr int IDM_DESKTOP_FIRST = 901;
constexpr int IDM_NOTYET = 998;  // Cut, Paste and Clear: "Item not yet available"
constexpr int IDM_ABOUT = 999;   // also posted by the desktop at every start
constexpr int IDM_DESKTOP_LAST = 999;

// ============================================================ module buttons
// The buttons along the top of the desktop: button i sends IDM_TOOLBUTTON0 + i.
// Each opens a tool module; the tool's number is in its own header and its
// row of the tool table.
constexpr int IDM_TOOLBUTTON0 = 1000;

// ============================================================ desktop dialogs
// "ABOUT": a "BorBtn" button shows the program's bitmap 1000 + its id.
constexpr int ID_ABOUT_PICTURE = 11;
constexpr int IDB_ABOUT = 1000 + ID_ABOUT_PICTURE;

// "INFO": the owner-drawn panel the image's facts are drawn into.
constexpr int ID_INFO_PANEL = 100;

// "USER_FILE": the user-defined raw format.
constexpr int ID_USER_HEADER = 51;  // header size
constexpr int ID_USER_EXT = 52;     // extension
constexpr int ID_USER_WIDTH = 53;
constexpr int ID_USER_HEIGHT = 54;
constexpr int ID_USER_SHIFT = 55;  // 16-bit shift bits
constexpr int ID_USER_BITS8 = 41;  // bits/pixel radio buttons 41..42
constexpr int ID_USER_BITS16 = 42;

// ============================================================ self-posted steps
// The commands the Scale and Frame to Frame dialogs post to themselves, so
// the dialog and its progress strip stay live through a run.
constexpr int CM_STEP_START = 100;
constexpr int CM_STEP_WORK = 110;
constexpr int CM_STEP_FINISH = 120;

// ============================================================ progress strip
// Sent to a strip made by CreateStatBar.
constexpr UINT SBM_SETTEXT = WM_USER;         // wParam the text, LOWORD(lParam) the style 0 or 1
constexpr UINT SBM_SETPERCENT = WM_USER + 1;  // wParam 0..100
