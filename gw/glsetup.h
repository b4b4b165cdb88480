// OpenGL set-up of toolkit windows: the format report, the extension entry points, the
// texture size limits and the hit test.
#pragma once

#include <cstdint>

struct gwWindow;
struct gWgt;

constexpr const char* kMsgGwChooseFormatFailed = "ChoosePixelFormat() failed:  Cannot find a suitable pixel format.";
constexpr const char* kMsgGwSetFormatFailed = "SetPixelFormat() failed:  Cannot set format specified.";
constexpr const char* kMsgGwFormatCaption = "Error";
constexpr const char* kMsgGwGenericFormat = "Video accelerated: [none] (Generic Video)";
constexpr const char* kFmtGwPixelFormat = "PixelFormat: AlphaBits=%d, ColorBits=%d, DepthBits=%d, StencilBits=%d%s";
constexpr const char* kMsgGwSwapCopy = ", swap_copy flag set";
constexpr const char* kFmtGwOpenGL = "OpenGL: %s %s %s";
constexpr const char* kMsgGwCantMakeCurrent = "can`t make gl context";
constexpr const char* kMsgGwProxyException = "\topengl32.dll: __gwTexture2DTypeProxySize(): exeption...";

// Texture limits: the maximum size and the largest square side per type.
struct gwTextureLimits {
  int32_t maxSize;
  int32_t rgb16, rgba16, rgb8, rgba8;
};

enum gwTextureType : int { kGwTexRGB16 = 0, kGwTexRGBA16 = 1, kGwTexRGB8 = 2, kGwTexRGBA8 = 3 };

// Checks the window's pixel format and reports it (once per process) -> 0 success, 1 failure,
// which a message box tells the user.
int gwPixelFormatSet(gwWindow* win);
// Logs the GL strings and looks the extension entry points up, once per process.
void gwGLExtensionsInit();
// Whether the space-separated extension list names `name` as a whole word.
bool gwGLHasExtension(const char* list, const char* name);
// Halves width and height until the driver takes a texture of the type -> 1 with the size
// written back, 0 when none (or the window's context cannot be made current).
int gwTextureTypeProbe(gwWindow* win, int type, int32_t* width, int32_t* height);
// Fills the limits from the real GL; slots of failed probes keep their value. Returns 0.
int __gwTexture2DTypeProxySize(gwWindow* win, gwTextureLimits* limits);
// The front-most interactive widget under (x, y) (client pixels, y downwards), or null: the
// widgets drawn front to back, each under its name, into the platform's pick pass (plat/gl.h).
gWgt* gwPickHit(gwWindow* win, int32_t x, int32_t y);

// The extension entry points (null when absent).
struct gwGLExtensionProcs {
  void* addSwapHintRect;
  void* activeTexture;
  void* multiTexCoord2f;
  void* multiTexCoord2fv;
  void* clientActiveTexture;
  void* lockArrays;
  void* unlockArrays;
};
// Forgets the once-per-process reports (a new toolkit start logs them again).
void gwGLReset();
