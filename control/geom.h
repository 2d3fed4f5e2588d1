// The Image menu's geometry dialogs: "Scale Image" (DP_SCALE, template
// "SCALE") and "Transform Image" (DP_TRANSFORM, template "TRANSFORM"). Both
// replace the source window's image with a new one and hand the old one to
// the undo slot; Scale works one target row per self-posted step so the
// dialog and its progress strip stay live.
//
// The runs are plain records with plain steps (ScaleBegin, ScaleStep,
// ScaleFinish, TransformMake, TransformFinish), so tests and the dialogs
// call the same code; the dialog procedures only read boxes, show texts and
// post the next step.
#pragma once
#include <cstdint>
#include "control/ids.h"
#include "kernel/imageio.h"
#include "platform/win16.h"

// ---- Control numbers (the self-posted steps are CM_STEP_* of control/ids.h)
constexpr int ID_SCALE_WIDTH = 111;
constexpr int ID_SCALE_HEIGHT = 121;
constexpr int ID_KEEP_ASPECT = 130;
constexpr int ID_ROTATE_LEFT = 21;  // radio buttons 21..24 = 20 + transform choice
constexpr int ID_FLIP = 24;

// ---- State that lives for the whole run of the program
extern int16_t g_keepAspect;  // "Keep Aspect Ratio", 1 until the user clears it
enum TransformChoice : int16_t {
    TRANSFORM_ROTATE_LEFT = 1,
    TRANSFORM_ROTATE_RIGHT = 2,
    TRANSFORM_MIRROR = 3,
    TRANSFORM_FLIP = 4,
};
extern int16_t g_transform;  // last chosen transform, 1 until a button is clicked

// ---- Scale
// The size OK asks for: the typed width and height (read unsigned), the
// height replaced by source height x width / source width (32 bits,
// truncated) when keepAspect is set. A typed value beyond the 16-bit range
// saturates, so image creation cuts it to 1024 with its own message.
struct SCALESIZE {
    int16_t width, height;
};
SCALESIZE ScaleRequestSize(HIMAGE source, uint16_t typedWidth, uint16_t typedHeight, int16_t keepAspect);

// One run of the Scale dialog. The target belongs to the run until
// ScaleFinish hands it to the window; ScaleCancel destroys it.
struct SCALERUN {
    HIMAGE source;
    HIMAGE target;
    int16_t width, height;  // requested size (the target may be cut to 1024)
    uint16_t row;           // next target row
};
extern SCALERUN scaleRun;
// Makes the target (CreateImage says why when it cannot), gives it the
// source's `color` and `name`, and sets the row counter to 0. A target left
// from an earlier start of the same run is destroyed first. 0 when nothing
// was made.
HIMAGE ScaleBegin(SCALERUN& run, HIMAGE source, int16_t width, int16_t height);
// The percentage shown before row `row` of a target `height` rows high
// (32-bit, truncated): the first row shows 0, the last (height-1)*100/height.
int16_t ScalePercent(uint16_t row, int16_t height);
// Scales the next row. Returns 1 while rows remain, 0 after the last (and
// at once when there is no target).
int ScaleStep(SCALERUN& run);
// Destroys a partial target; the source is untouched.
void ScaleCancel(SCALERUN& run);

// ---- Transform
struct TRANSFORMRUN {
    HIMAGE source;
    HIMAGE result;
};
extern TRANSFORMRUN transformRun;
// The chosen routine on the source: 1 RotateImage(-1), 2 RotateImage(+1),
// 3 MirrorImage, 4 FlipImage. 0 (after the kernel's message) when no image
// was made; the source is never changed.
HIMAGE TransformImage(HIMAGE source, int16_t choice);
void TransformCancel(TRANSFORMRUN& run);

// ---- Hand-over, shared by both dialogs
// The new image replaces the old one in `window` (word 2): the old image
// goes to the undo slot, the new one takes the old one's `palette` and
// `lut`, and the window is asked to lay itself out again (posted). When the
// undo slot cannot take the old image (it said so) or the window no longer
// shows `old`, the window keeps its image and `result` is destroyed.
// Returns non-zero when the window took the new image.
int ReplaceWindowImage(HWND window, HIMAGE old, HIMAGE result);

// ---- Dialogs
INT_PTR CALLBACK DP_SCALE(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK DP_TRANSFORM(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
extern const DLGTEMPLATE ScaleDialog;
extern const DLGTEMPLATE TransformDialog;
// Adds "SCALE" and "TRANSFORM" to the program's resources.
void RegisterGeomResources(HINSTANCE instance);
