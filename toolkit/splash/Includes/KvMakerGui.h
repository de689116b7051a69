#pragma once
// The exports of the toolkit maker's GUI library, which programs find with
// dlsym: its file names in the installation's "Binaries" folder, and the two
// functions with their types.

inline constexpr const char* KV_MAKER_GUI_LIBRARY = "libKvMakerGui.so";
inline constexpr const char* KV_MAKER_GUI_LIBRARY_64 = "libKvMakerGui64.so";

// Shows the maker's splash page for that many seconds and returns at once.
inline constexpr const char* KV_SHOW_SPLASH_PAGE = "ShowSplashPage";
using KvShowSplashPageFunction = void(int seconds);

// Shows the maker's about box modally over the window (a QWidget*, may be null).
inline constexpr const char* KV_SHOW_ABOUT_BOX = "ShowAboutBox";
using KvShowAboutBoxFunction = void(void* window);
