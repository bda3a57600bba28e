// The server list model: areas in document order, each owning its servers.
// Entries stay where they are while they are in the model (list items of
// the server popup point at them).
//
// A list of ten thousand servers is read at every start while only a few
// of its texts are ever shown. So an area keeps its entries in one block,
// each followed by its texts as the file has them (UTF-8), and a text is
// widened when it is read.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// One text of a server entry. It lives in its area's storage: it can be
// read, compared and converted, not copied (convert it to keep it).
class ServerText {
public:
    ServerText() = default;
    ServerText(const ServerText&) = delete;
    ServerText& operator=(const ServerText&) = delete;

    bool empty() const { return size_ == 0; }
    bool IsEmpty() const { return empty(); }
    // The text as the list file holds it.
    std::string_view Utf8() const
    {
        return size_ ? std::string_view(reinterpret_cast<const char*>(this) + offset_, size_) : std::string_view();
    }
    // Wide text; a byte that is not UTF-8 becomes U+FFFD.
    std::wstring ToStdWstring() const;
    wxString Wide() const { return wxString(ToStdWstring()); }
    operator wxString() const { return Wide(); }

    // Comparisons of the wide texts.
    friend bool operator==(const ServerText& a, const ServerText& b) { return a.ToStdWstring() == b.ToStdWstring(); }
    friend bool operator==(const ServerText& a, const wxString& b) { return a.ToStdWstring() == b.ToStdWstring(); }
    friend bool operator==(const ServerText& a, const wchar_t* b) { return b && a.ToStdWstring() == b; }

private:
    friend struct ServerArea;
    // Where the text starts, counted from this object: it follows the
    // entry in the same block, so the distance is small and stays.
    std::uint32_t offset_ = 0;
    std::uint32_t size_ = 0;
};

struct ServerEntry {
    ServerText name;
    ServerText sid;
    ServerText port;
    std::int32_t state = 0;
    ServerText address;
    ServerText chargeIp;
};

// The values of a server entry to be made; texts UTF-8.
struct ServerValues {
    std::string_view name, sid, port;
    std::int32_t state = 0;
    std::string_view address, chargeIp;
};

struct ServerArea {
    ServerArea() = default;
    ServerArea(ServerArea&&) noexcept = default;
    ServerArea& operator=(ServerArea&&) noexcept = default;

    std::int32_t pid = 0;
    wxString name;
    // The area's servers in document order, owned by the area; SetServers
    // fills it.
    std::vector<ServerEntry*> servers;

    // Replaces the servers with entries holding copies of values, in
    // order. A text is kept up to kMaxServerTextBytes.
    void SetServers(std::span<const ServerValues> values);
    static constexpr std::size_t kMaxServerTextBytes = 256u << 20;

private:
    // The entries and their texts; moving an area moves the block whole.
    std::unique_ptr<std::byte[]> storage_;
};

using ServerModel = std::vector<ServerArea>;
