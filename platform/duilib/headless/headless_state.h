// State of the headless backend shared by the backend and its test API.
#pragma once

#include "headless_testing.h"

#include "platform/duilib/backend.h"

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>

namespace DuiLib::Headless {

struct HeadlessWindow {
    int paintCount = 0;
    PaintList lastPaint;
    WindowShape shape;
    std::vector<BrowserRecord> browsers;
};

// Every field is guarded by mutex. woken is the predicate that wake waits on: Wake sets it and the
// loop clears it after each wait. The next-choice and callback fields are one-shot.
struct HeadlessState {
    std::mutex mutex;
    std::condition_variable wake;
    bool woken = false;
    std::map<HWND, HeadlessWindow> windows;
    std::vector<MessageBoxRecord> messageBoxes;
    int messageBoxAnswer = IDOK;
    POINT cursor;
    RECT work{0, 0, 1024, 768};
    int nextListChoice = -1;
    std::function<void()> whileListOpen;
    bool browserAvailable = true;
};

HeadlessState& State();

}  // namespace DuiLib::Headless
