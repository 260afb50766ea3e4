// Message maps: which handler a message reaches along the chain, how its
// parameters arrive, and what Default() and unmapped messages do.
#include <afxwin.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Sends messages into windows that have no HWND and compares the ordered log of handler calls with
// the expected one. RecordingWnd owns that log and ends the chain: its DefWindowProc logs
// "default". BaseWnd and DerivedWnd stack their message maps on top, so a message is looked up in
// the derived map first, then in the base map, and only then falls through to the default. Each
// test makes its own window, so no log carries over.
struct call {
    std::string handler;
    long long a = 0, b = 0, c = 0;
    bool operator==(const call&) const = default;
};

void PrintTo(const call& c, std::ostream* os) { *os << c.handler << "(" << c.a << "," << c.b << "," << c.c << ")"; }

// Records what reaches the default processing.
class RecordingWnd : public CWnd {
public:
    std::vector<call> calls;
    // Going through AfxCallWndProc, not straight to a handler, makes this the current message,
    // which Default() later repeats with the same parameters.
    LRESULT send(UINT message, WPARAM w = 0, LPARAM l = 0) { return AfxCallWndProc(this, nullptr, message, w, l); }

protected:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Default records use a for the message number, b for wParam and c for lParam; handler
        // records put their own decoded arguments there instead.
        calls.push_back({"default", message, static_cast<long long>(wParam), lParam});
        // The test of unmapped messages expects this same 77, so the two change together.
        return 77;
    }
};

class BaseWnd : public RecordingWnd {
protected:
    // Does not call Default(), so a timer that ends here leaves no "default" record.
    void OnTimer(UINT_PTR id) { calls.push_back({"Base::OnTimer", static_cast<long long>(id)}); }
    void OnDestroy() { calls.push_back({"Base::OnDestroy"}); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BaseWnd, RecordingWnd)
ON_WM_TIMER()
ON_WM_DESTROY()
END_MESSAGE_MAP()

class DerivedWnd : public BaseWnd {
public:
    // A made-up handle that is only compared, never drawn with.
    HCURSOR icon = reinterpret_cast<HCURSOR>(0x1234);

protected:
    void OnTimer(UINT_PTR id)
    {
        calls.push_back({"Derived::OnTimer", static_cast<long long>(id)});
        // A plain call, not a second dispatch: the map is not searched again, and the base record
        // follows the derived one.
        BaseWnd::OnTimer(id);
    }
    void OnPaint()
    {
        calls.push_back({"Derived::OnPaint"});
        // OnPaint has no parameters, yet the default processing still gets the original wParam and
        // lParam, because they come from the stored current message.
        CWnd::OnPaint(); // default processing of WM_PAINT
    }
    HCURSOR OnQueryDragIcon() { return icon; }
    void OnShowWindow(BOOL show, UINT status) { calls.push_back({"OnShowWindow", show, status}); }
    void OnSysCommand(UINT id, LPARAM l) { calls.push_back({"OnSysCommand", id, l}); }
    void OnChar(UINT ch, UINT repeat, UINT flags) { calls.push_back({"OnChar", ch, repeat, flags}); }
    LRESULT OnNcHitTest(CPoint p)
    {
        calls.push_back({"OnNcHitTest", p.x, p.y});
        return HTCAPTION;
    }
    void OnLButtonUp(UINT flags, CPoint p) { calls.push_back({"OnLButtonUp", flags, p.x, p.y}); }
    UINT OnGetDlgCode() { return DLGC_STATIC; }
    // Records 1 when no previous window is passed, as with a wParam of 0.
    void OnSetFocus(CWnd* old) { calls.push_back({"OnSetFocus", old == nullptr}); }
    BOOL OnSetCursor(CWnd*, UINT hit, UINT message)
    {
        calls.push_back({"OnSetCursor", hit, message});
        return TRUE;
    }
    HBRUSH CtlColor(CDC* dc, UINT type)
    {
        // A null CDC is logged as 0, so the handler never dereferences it.
        calls.push_back({"CtlColor", reinterpret_cast<long long>(dc ? dc->m_hDC : nullptr), type});
        return reinterpret_cast<HBRUSH>(0x55);
    }
    void OnApply() { calls.push_back({"OnApply"}); }
    DECLARE_MESSAGE_MAP()
};

// The second name is the class whose map is searched next; it has to be the direct base for
// WM_DESTROY to reach BaseWnd.
BEGIN_MESSAGE_MAP(DerivedWnd, BaseWnd)
ON_WM_TIMER()
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_WM_SHOWWINDOW()
ON_WM_SYSCOMMAND()
ON_WM_CHAR()
ON_WM_NCHITTEST()
ON_WM_LBUTTONUP()
ON_WM_GETDLGCODE()
ON_WM_SETFOCUS()
ON_WM_SETCURSOR()
ON_WM_CTLCOLOR_REFLECT()
ON_COMMAND(0x4001, &DerivedWnd::OnApply)
END_MESSAGE_MAP()

TEST(MessageMap, DerivedEntryWinsAndCanCallTheBaseHandler)
{
    DerivedWnd w;
    w.send(WM_TIMER, 1000);
    EXPECT_EQ(w.calls, (std::vector<call>{{"Derived::OnTimer", 1000}, {"Base::OnTimer", 1000}}));
}

TEST(MessageMap, MessageMissingInDerivedMapIsFoundInBaseMap)
{
    DerivedWnd w;
    w.send(WM_DESTROY);
    EXPECT_EQ(w.calls, (std::vector<call>{{"Base::OnDestroy"}}));
}

TEST(MessageMap, UnmappedMessageGetsDefaultProcessingWithItsParameters)
{
    DerivedWnd w;
    EXPECT_EQ(w.send(WM_KILLFOCUS, 5, -9), 77);
    EXPECT_EQ(w.calls, (std::vector<call>{{"default", WM_KILLFOCUS, 5, -9}}));
}

TEST(MessageMap, DefaultInsideAHandlerProcessesTheCurrentMessage)
{
    DerivedWnd w;
    w.send(WM_PAINT, 3, 4);
    EXPECT_EQ(w.calls, (std::vector<call>{{"Derived::OnPaint"}, {"default", WM_PAINT, 3, 4}}));
}

TEST(MessageMap, HandlersReceiveDecodedParameters)
{
    struct row {
        UINT message;
        WPARAM w;
        LPARAM l;
        call expected;
    };
    // In the hit-test row, -5 as a WORD is 0xFFFB, so lParam is 0x0014FFFB; reading the low half
    // unsigned would give 65531 instead of -5.
    const row rows[] = {
        {WM_SHOWWINDOW, TRUE, 0, {"OnShowWindow", 1, 0}},
        {WM_SYSCOMMAND, 0x0010, 0x00200030, {"OnSysCommand", 0x10, 0x00200030}},
        {WM_CHAR, L'x', MAKELONG(3, 0x1E), {"OnChar", L'x', 3, 0x1E}},
        // Screen coordinates are signed 16-bit halves of lParam.
        {WM_NCHITTEST, 0, MAKELONG(static_cast<WORD>(-5), 20), {"OnNcHitTest", -5, 20}},
        {WM_LBUTTONUP, 1, MAKELONG(7, 8), {"OnLButtonUp", 1, 7, 8}},
        {WM_SETFOCUS, 0, 0, {"OnSetFocus", 1}},
        {WM_SETCURSOR, 0, MAKELONG(HTCLIENT, WM_MOUSEMOVE), {"OnSetCursor", HTCLIENT, WM_MOUSEMOVE}},
    };
    for (const row& r : rows) {
        // A fresh window per row, so a size of one proves that the handler ran once and that no
        // default processing followed.
        DerivedWnd w;
        w.send(r.message, r.w, r.l);
        ASSERT_EQ(w.calls.size(), 1u) << r.expected.handler;
        EXPECT_EQ(w.calls[0], r.expected);
    }
}

TEST(MessageMap, HandlerResultsBecomeTheMessageResult)
{
    DerivedWnd w;
    EXPECT_EQ(w.send(WM_QUERYDRAGICON), reinterpret_cast<LRESULT>(w.icon));
    EXPECT_EQ(w.send(WM_NCHITTEST), HTCAPTION);
    EXPECT_EQ(w.send(WM_GETDLGCODE), DLGC_STATIC);
}

TEST(MessageMap, ReflectedControlColourReachesCtlColor)
{
    DerivedWnd w;
    // Here wParam carries the device context handle and lParam the control type; 0x99 must come
    // back as the m_hDC of the CDC the handler is given.
    const LRESULT brush = w.send(WM_REFLECT_BASE + WM_CTLCOLOR, 0x99, CTLCOLOR_STATIC);
    EXPECT_EQ(brush, 0x55);
    EXPECT_EQ(w.calls, (std::vector<call>{{"CtlColor", 0x99, CTLCOLOR_STATIC}}));
}

TEST(MessageMap, CommandEntriesMatchIdAndCode)
{
    DerivedWnd w;
    // The low word is the command id and the high word the notification code; ON_COMMAND matches
    // code 0 only.
    w.send(WM_COMMAND, MAKELONG(0x4001, 0));
    EXPECT_EQ(w.calls, (std::vector<call>{{"OnApply"}}));
    w.calls.clear();
    w.send(WM_COMMAND, MAKELONG(0x4002, 0)); // another id
    w.send(WM_COMMAND, MAKELONG(0x4001, 1)); // another notification code
    ASSERT_EQ(w.calls.size(), 2u);
    EXPECT_EQ(w.calls[0].handler, "default");
    EXPECT_EQ(w.calls[1].handler, "default");
}

class NestingWnd : public RecordingWnd {
protected:
    void OnTimer(UINT_PTR)
    {
        // This makes WM_CHAR the current message for a while. Unless the timer message is restored
        // on return, the Default() below would log WM_CHAR twice.
        send(WM_CHAR, 'n', 1); // unmapped here: default processing
        Default(); // still the timer message
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(NestingWnd, RecordingWnd)
ON_WM_TIMER()
END_MESSAGE_MAP()

TEST(MessageMap, NestedMessageLeavesDefaultOfTheOuterOneIntact)
{
    NestingWnd w;
    w.send(WM_TIMER, 42, 6);
    EXPECT_EQ(w.calls, (std::vector<call>{{"default", WM_CHAR, 'n', 1}, {"default", WM_TIMER, 42, 6}}));
}

} // namespace
