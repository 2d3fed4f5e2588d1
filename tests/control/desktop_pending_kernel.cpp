// PENDING KERNEL: stand-ins for the image kernel's routines until the kernel
// branch lands; weak, and removed at that merge.
#include "kernel/imageio.h"
__attribute__((weak)) HIMAGE DestroyImage(HIMAGE) { return 0; }
__attribute__((weak)) IMAGE* ImageRecord(HIMAGE) { return nullptr; }
__attribute__((weak)) int16_t GetImagePixel(HIMAGE, int16_t, int16_t, uint8_t*) { return -1; }
