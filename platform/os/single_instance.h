// One launcher per installation. The launcher holds the lock of its program
// directory from its start to its end; a launcher started meanwhile finds
// it held, asks the running one to bring its window to the front and ends
// without touching anything. The launcher hands the lock to
// launcherupdate.exe together with the launcher package (StartProgram with
// handOverInstanceLock), so that it stays held, without a gap, until the
// new launcher files are installed.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace os {

enum class InstanceLockResult {
    kAcquired,
    kHeldElsewhere,  // another process holds the lock
    kFailed,         // the program directory cannot be opened or locked
};

class InstanceLock {
public:
    InstanceLock();
    // Stops listening and gives the lock up.
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock of the installation in programDir without waiting.
    InstanceLockResult Acquire(const std::wstring& programDir);
    // Takes the lock of programDir over from the program that started this
    // one and handed it over; false when none was handed over.
    bool TakeOverHanded(const std::wstring& programDir);
    // Takes the lock of programDir once it is free, waiting at most
    // timeoutMs for that.
    InstanceLockResult AcquireWaiting(const std::wstring& programDir, unsigned timeoutMs);
    bool Held() const;
    // Gives the lock up (programs it was handed to keep holding it).
    void Release();

    // While the lock is held: calls onRequest, on a thread of its own, each
    // time a launcher started for the same installation asks this one to
    // come to the front. False when no request can be received; the caller
    // runs on without them.
    bool ListenForFrontRequests(std::function<void()> onRequest);
    // Ends the listening; onRequest is not called any more once it returns.
    void StopListening();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Asks the launcher that holds the lock of programDir to bring its window
// to the front; false when no launcher answers (the lock's holder may be
// launcherupdate.exe).
bool AskRunningInstanceToFront(const std::wstring& programDir);

}  // namespace os
