// A backend without a display: windows exist only as records, the loop
// runs posted work and "paints" by walking each changed window's tree.
#include "headless_state.h"

#include "platform/duilib/window_system.h"

#include <chrono>

namespace DuiLib::Headless {

// Allocated on first use and never deleted, so no destructor runs at exit and calls made late in
// shutdown still find the state.
HeadlessState& State()
{
    static auto* state = new HeadlessState;
    return *state;
}

namespace {

// Records each call into the BrowserRecord at m_index in window m_hwnd's list, looking it up under
// the state mutex on every call. Calls are dropped once the window's record is gone. Release marks
// the record released and deletes this object, so the pointer is dead afterwards.
class FakeBrowser : public IWebBrowser2 {
public:
    FakeBrowser(HWND hwnd, std::size_t index) : m_hwnd(hwnd), m_index(index) {}
    void put_Silent(bool silent) override
    {
        Edit([silent](BrowserRecord& b) { b.silent = silent; });
    }
    bool Navigate(const wchar_t* url) override
    {
        const std::wstring u = url ? url : L"";
        Edit([&u](BrowserRecord& b) { b.navigations.push_back(u); });
        return true;
    }
    void Release() override
    {
        Edit([](BrowserRecord& b) { b.released = true; });
        delete this;
    }

private:
    // Looks the record up each time instead of keeping a reference, because DestroyNative erases
    // map entries and push_back can move the vector. The index check covers a handle recreated
    // with an empty browser list.
    template <typename F>
    void Edit(F f)
    {
        std::lock_guard lock(State().mutex);
        auto it = State().windows.find(m_hwnd);
        if (it != State().windows.end() && m_index < it->second.browsers.size()) f(it->second.browsers[m_index]);
    }
    HWND m_hwnd;
    std::size_t m_index;
};

class HeadlessBackend : public Backend {
public:
    // Replaces any earlier record for the same handle with an empty one, which resets its paint
    // count, shape and browsers.
    bool CreateNative(HWND hwnd, const NativeWindowParams&) override
    {
        std::lock_guard lock(State().mutex);
        State().windows[hwnd] = HeadlessWindow{};
        return true;
    }
    void DestroyNative(HWND hwnd) override
    {
        std::lock_guard lock(State().mutex);
        State().windows.erase(hwnd);
    }
    void SetNativeRect(HWND, const RECT&) override {}
    void ShowNative(HWND, bool, bool) override {}
    // Only the shape is kept. The rect, show, enable, iconic and raise calls around it do nothing
    // here.
    void SetNativeShape(HWND hwnd, int width, int height, SIZE corner) override
    {
        std::lock_guard lock(State().mutex);
        auto it = State().windows.find(hwnd);
        if (it != State().windows.end()) it->second.shape = WindowShape{corner, width, height};
    }
    void SetNativeEnabled(HWND, bool) override {}
    void SetNativeIconic(HWND, bool) override {}
    void RaiseNative(HWND) override {}

    // The paint list is built before the state mutex is taken, so the mutex is not held while the
    // control tree is walked. A paint for a window without a record is dropped and not counted.
    void Repaint(HWND hwnd) override
    {
        CPaintManagerUI* manager = win::ManagerOf(hwnd);
        PaintList list = manager ? BuildPaintList(*manager) : PaintList{};
        std::lock_guard lock(State().mutex);
        auto it = State().windows.find(hwnd);
        if (it == State().windows.end()) return;
        ++it->second.paintCount;
        it->second.lastPaint = std::move(list);
    }

    // Posted work always runs before stop is asked. The wait ends on Wake or after 20 ms, and
    // woken is cleared after it, so each Wake releases one wait.
    void RunLoop(const std::function<bool()>& stop) override
    {
        // Like a message queue: the quit request is seen once the work
        // posted before it has run.
        for (;;) {
            if (win::RunPendingWork()) continue;
            if (stop()) break;
            std::unique_lock lock(State().mutex);
            State().wake.wait_for(lock, std::chrono::milliseconds(20), [] { return State().woken; });
            State().woken = false;
        }
    }

    // The flag is set under the mutex, so a Wake that comes between RunPendingWork and the wait is
    // still seen by the wait's predicate.
    void Wake() override
    {
        {
            std::lock_guard lock(State().mutex);
            State().woken = true;
        }
        State().wake.notify_all();
    }

    bool AnyThreadQueries() const override { return true; }

    // Never blocks: records the box and returns the preset answer.
    int MessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type) override
    {
        std::lock_guard lock(State().mutex);
        State().messageBoxes.push_back(MessageBoxRecord{owner, text, caption, type});
        return State().messageBoxAnswer;
    }

    POINT CursorPos() override
    {
        std::lock_guard lock(State().mutex);
        return State().cursor;
    }
    RECT WorkArea() override
    {
        std::lock_guard lock(State().mutex);
        return State().work;
    }

    // Takes the one-shot choice and callback, resetting the choice to -1 and emptying the
    // callback, so later drop-downs pick nothing. The callback runs outside the non-recursive
    // mutex so that it may call the testing API. An out-of-range choice, such as 5 with 3 texts,
    // gives -1.
    int ChooseFromList(HWND, const RECT&, const std::vector<std::wstring>& texts, int) override
    {
        int choice;
        std::function<void()> whileOpen;
        {
            std::lock_guard lock(State().mutex);
            choice = State().nextListChoice;
            State().nextListChoice = -1;
            whileOpen.swap(State().whileListOpen);
        }
        if (whileOpen) whileOpen();
        return choice < static_cast<int>(texts.size()) ? choice : -1;
    }

    // The new record's index is its position in the list, which the FakeBrowser keeps.
    IWebBrowser2* CreateWebBrowser(HWND hwnd, const RECT& rc) override
    {
        std::lock_guard lock(State().mutex);
        auto it = State().windows.find(hwnd);
        if (!State().browserAvailable || it == State().windows.end()) return nullptr;
        BrowserRecord record;
        record.rc = rc;
        it->second.browsers.push_back(record);
        return new FakeBrowser(hwnd, it->second.browsers.size() - 1);
    }
};

}  // namespace
}  // namespace DuiLib::Headless

namespace DuiLib {

// Leaked on purpose like State(), so it outlives static destruction.
Backend& TheBackend()
{
    static auto* backend = new Headless::HeadlessBackend;
    return *backend;
}

}  // namespace DuiLib
