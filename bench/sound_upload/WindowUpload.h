#pragma once
// The send window as the program shows it: a real window on a private X
// server through the SDL backend, sending a sound file into a key of cardsim
// run with --usb-timing. What the upload cost this process, from the card's
// taking of the header to the window's end.
#include <cstddef>
#include <optional>
#include <string>

struct WindowUploadCost {
    double cpuSeconds = 0;    // this process, every thread
    double uiCpuSeconds = 0;  // the window's thread alone
    double wallSeconds = 0;
    std::size_t progressMessages = 0;
    std::size_t blocks = 0;   // as the card's summary gives them
};

// dir: a folder for cardsim's socket and log. Nullopt (and a line on
// stderr) when Xvfb or cardsim cannot run or the upload fails.
std::optional<WindowUploadCost> MeasureWindowUpload(const std::string& dir, const std::string& mp3, int slot);
