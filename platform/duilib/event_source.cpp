#include "UIlib.h"
#include "ui_lock.h"

#include <algorithm>

namespace DuiLib {

CEventSource& CEventSource::operator+=(const CDelegateBase& d)
{
    // Workers attach handlers to items the UI thread may already dispatch to.
    UiGuard lock(UiMutex());
    m_handlers.push_back(d);
    return *this;
}

CEventSource& CEventSource::operator-=(const CDelegateBase& d)
{
    UiGuard lock(UiMutex());
    auto it = std::find_if(m_handlers.begin(), m_handlers.end(), [&](const CDelegateBase& h) { return h.Equals(d); });
    if (it != m_handlers.end()) m_handlers.erase(it);
    return *this;
}

bool CEventSource::operator()(void* param) const
{
    // A copy, so that a handler may attach or detach handlers while it runs.
    std::vector<CDelegateBase> handlers;
    {
        UiGuard lock(UiMutex());
        handlers = m_handlers;
    }
    bool result = true;
    for (const CDelegateBase& h : handlers)
        if (!h(param)) result = false;
    return result;
}

CEventSource::operator bool() const
{
    UiGuard lock(UiMutex());
    return !m_handlers.empty();
}

}  // namespace DuiLib
