#include "launcher/install/entry_copier.h"

#include <algorithm>

namespace pack {
namespace {
constexpr std::uint64_t kRunSize = 4u << 20;
}  // namespace

EntryCopier::EntryCopier(const os::FileHandle& from, std::uint64_t fromSize, const os::FileHandle& to)
    : from_(from), fromSize_(fromSize), to_(to)
{
}

bool EntryCopier::Flush(Run& run)
{
    const bool ok = run.length == 0 || os::WriteSpansAt(to_, run.start, run.spans.data(), run.spans.size());
    run.spans.clear();
    run.length = 0;
    return ok;
}

bool EntryCopier::Finish()
{
    const bool first = Flush(runs_[0]);
    return Flush(runs_[1]) && first;
}

const char* EntryCopier::Source(std::uint64_t from, std::uint64_t size)
{
    if (window_.data() && from >= windowStart_ && from + size <= windowStart_ + windowLength_) {
        return window_.data() + (from - windowStart_);
    }
    // The gathered spans point into the window and the scratch buffer.
    if (!Finish()) return nullptr;
    const bool inFileOrder = from >= windowStart_ && from < windowStart_ + windowLength_ + kWindowSize;
    if (inFileOrder && from + size <= fromSize_) {
        windowLength_ = std::max<std::uint64_t>(size, std::min(kWindowSize, fromSize_ - from));
        windowStart_ = from;
        if (window_.Map(from_, windowStart_, windowLength_)) return window_.data();
    }
    // An entry out of order is read by itself.
    window_.Reset();
    windowStart_ = from;
    windowLength_ = 0;
    scratch_.resize(size);
    if (os::ReadAt(from_, from, scratch_.data(), size) != static_cast<std::int64_t>(size)) return nullptr;
    return scratch_.data();
}

bool EntryCopier::CopyDirect(std::uint64_t from, std::uint64_t to, std::uint64_t size)
{
    // After what is gathered, so that writes keep their order.
    return size == 0 || (Finish() && os::CopyFileRange(from_, from, to_, to, size));
}

bool EntryCopier::Copy(std::uint64_t from, std::uint64_t to, std::uint64_t size)
{
    if (size == 0) return true;
    if (size > kWindowSize / 2) return CopyDirect(from, to, size);
    const char* source = Source(from, size);
    if (!source) return false;

    // The run this entry continues, else the one used longest ago, emptied.
    Run* run = nullptr;
    for (Run& r : runs_) {
        if (r.length > 0 && to == r.start + r.length && r.length + size <= kRunSize) run = &r;
    }
    if (!run) {
        run = runs_[0].lastUse <= runs_[1].lastUse ? &runs_[0] : &runs_[1];
        if (!Flush(*run)) return false;
        run->start = to;
    }
    // Earlier gathered bytes this entry overwrites reach the file first.
    Run& other = run == &runs_[0] ? runs_[1] : runs_[0];
    if (other.Overlaps(to, size) && !Flush(other)) return false;

    run->spans.push_back(os::ByteSpan{source, size});
    run->length += size;
    run->lastUse = ++uses_;
    return true;
}

}  // namespace pack
