#pragma once
// Message numbers that travel between the engine, the wave device and the player window.
// They keep the numbers of the original system so that traces and tests read the same.

#include <cstdint>

namespace torvane {

constexpr uint32_t WM_USER = 0x0400;
constexpr uint32_t WM_FRAMEREADY = WM_USER + 200;  // $04C8: a slot was taken and drawn
constexpr uint32_t WM_OPENMOVIE = WM_USER + 201;   // $04C9: the window's entry for one file
constexpr uint32_t WM_FRAMETICK = WM_USER + 202;   // $04CA: a tick without a new frame
constexpr uint32_t MM_WOM_DONE = 0x03BD;           // the wave device finished a block
constexpr uint32_t WM_COMMAND_BASE = 0x3000;       // menu and key commands: base + number

}  // namespace torvane
