#pragma once

#include <cstdio>
#include <expected>
#include <string>
#include <string_view>

namespace nookpane {

// The text written before the fatal message when the web view's data folder is busy. Chinese whatever the
// locale; written byte for byte, no line feed added.
inline constexpr std::string_view kBusyProfileHelp =
    "\n"
    "[Nookpane] WebView2 用户数据目录被占用或已损坏（ERROR_BUSY）。\n"
    "  1) 关闭其它 Nookpane 窗口后重试；\n"
    "  2) 若仍失败：把 %LOCALAPPDATA%\\app.nookpane.desktop\\EBWebView 重命名为 EBWebView.bak，再启动（会重建缓存；"
    "Local Storage 可从备份恢复）。\n"
    "\n";
inline constexpr std::string_view kBusyProfileMarker = "0x800700AA";
inline constexpr std::string_view kFatalPrefix = "error while running Nookpane: ";

// Starts the program. Returns only when building the application fails; otherwise the process ends inside
// with the event loop's exit code. The command line is never looked at.
std::expected<void, std::string> run_app();

// The failure path of `main`: the help text when `error` carries the busy-profile marker (case-sensitive), then
// the fatal message. Returns the exit status to end with.
int report_startup_failure(std::string_view error, std::FILE* err);

}  // namespace nookpane
