// The three web panels: class names, skins and addresses.
#include "news2_wnd.h"
#include "news_wnd.h"
#include "top_wnd.h"

#include "launcher/launcher.h"

namespace {

// Each Kind pairs a window class name with its three skins, indexed by layout variant, and with
// the record members holding the regular and variant-2 addresses. UIWebPanelWnd keeps a reference
// to these, so they live for the whole program.
const UIWebPanelWnd::Kind kNews = {
    L"UINewsFrame", {L"news.xml", L"news_720.xml", L"news_600.xml"}, &LauncherFrameWnd::leftUrl,
    &LauncherFrameWnd::left600Url};
const UIWebPanelWnd::Kind kNews2 = {
    L"UINews2Frame", {L"news2.xml", L"news2_720.xml", L"news2_600.xml"}, &LauncherFrameWnd::rightUrl,
    &LauncherFrameWnd::right600Url};
const UIWebPanelWnd::Kind kTop = {
    L"UITopFrame", {L"top.xml", L"top_720.xml", L"top_600.xml"}, &LauncherFrameWnd::topUrl,
    &LauncherFrameWnd::top600Url};

}  // namespace

UINewsWnd::UINewsWnd(LauncherFrameWnd* launcher) : UIWebPanelWnd(launcher, kNews) {}
// The record holds the panel only while its matching slot points at this object.
bool UINewsWnd::HeldByRecord() const { return launcherRecord && launcherRecord->newsWnd == this; }

UINews2Wnd::UINews2Wnd(LauncherFrameWnd* launcher) : UIWebPanelWnd(launcher, kNews2) {}
bool UINews2Wnd::HeldByRecord() const { return launcherRecord && launcherRecord->news2Wnd == this; }

UITopWnd::UITopWnd(LauncherFrameWnd* launcher) : UIWebPanelWnd(launcher, kTop) {}
bool UITopWnd::HeldByRecord() const { return launcherRecord && launcherRecord->topWnd == this; }
