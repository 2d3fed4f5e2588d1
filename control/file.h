// The File menu's commands: New, Open (by the reader table), Save and
// Save As (by the writer table), and the "User File Type" dialog.
#pragma once
#include <cstddef>
#include <cstdint>
#include "kernel/imageio.h"
#include "platform/win16.h"

// Open's zoom: 50 when half the screen width is smaller than the image.
int16_t OpenZoom(int16_t screenWidth, int16_t imageWidth);
// The Extension field of "User File Type": at most three characters after
// the dot of the user extension replace the old ones ("tiff" keeps "tif").
void SetUserExtension(char* ext, size_t size, const char* typed);

// Reads a file by the reader table (extension, case ignored) with the
// desktop's read settings (Desk().readSettings): 0 when no reader takes it; else 1 with the
// reader's image (0 when it refused the file) and, for a fixed type, its
// Open filter row remembered. What the reader reported is shown as its boxes.
int ReadByExtension(const char* path, HIMAGE* image, int16_t* filterIndex);
// Writes by the writer table, showing what the writer reported; -2 when no
// writer takes the extension.
int SaveByExtension(HIMAGE image, const char* path);

// Saves the image of window w by its name, through Save As (its name
// proposed) when the program made that name. True when a file was written.
bool SaveImageWindow(HWND hWnd, HWND w);
// The question a modified image asks before its window closes or the desktop
// ends: "Save changes to NAME?" with Yes, No and Cancel. True when the
// closing may go on (not modified, No, or Yes and the save succeeded).
bool OfferToSave(HWND w);
// OfferToSave for every image window; false as soon as one is not to close.
bool OfferToSaveAll();

int FileNew(HWND hWnd);
int FileOpen(HWND hWnd);
int FileSave(HWND hWnd);
int FileSaveAs(HWND hWnd);
// The first free image slot, or -1.
int FreeImageSlot();
// What Open does after its dialog: read `path` by its extension and show it
// in a new window of `slot`. Used by Open, the command line's files, the
// script's `open` and dropped files.
int OpenImageFile(HWND hWnd, const char* path, int slot);
// Desk().openAnswer, when set, answers the next Open dialog.
INT_PTR CALLBACK DP_USERFILE(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
