// A "BUTTON" of style BS_GROUPBOX, subclassed so that it fills its own
// background: the platform's group box paints only its frame and caption.
#include "ui/group_box.h"

#include <string>

#include "ui/high_contrast.h"
#include "ui/win_handles.h"

namespace plimsett::ui {
namespace {

// The state of one subclassed box, held in its GWLP_USERDATA slot from CreateGroupBox until
// WM_NCDESTROY deletes it; platformProc is the class procedure that every message not handled here
// is passed to.
struct GroupBoxLook {
  WNDPROC platformProc;
  COLORREF textColour;
  COLORREF backgroundColour;
  UniqueBrush background;
};

GroupBoxLook* LookOf(HWND box) {
  return reinterpret_cast<GroupBoxLook*>(GetWindowLongPtrW(box, GWLP_USERDATA));
}

// The box's own colours, or in high contrast the system's for dialog
// surfaces, looked up now.
DrawingColours ColoursOf(const GroupBoxLook& look) {
  if (HighContrastIsOn()) return SystemDialogColours();
  return {look.textColour, look.backgroundColour, look.background.get()};
}

// For example 0 gives BS_LEFT, 1 gives BS_CENTER, and 2 or -1 give BS_RIGHT.
DWORD AlignmentStyle(int alignment) {
  if (alignment == 0) return BS_LEFT;
  if (alignment == 1) return BS_CENTER;
  return BS_RIGHT;
}

LRESULT CALLBACK GroupBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  GroupBoxLook* look = LookOf(box);
  if (look == nullptr) return DefWindowProcW(box, message, wParam, lParam);
  // Copied out before the switch, because WM_NCDESTROY deletes the look and still has to forward
  // the message.
  const WNDPROC platformProc = look->platformProc;
  switch (message) {
    case WM_ERASEBKGND: {
      RECT client{};
      GetClientRect(box, &client);
      // Covers the whole client area with the box's brush, or the system's face brush in high
      // contrast; returning 1 marks the background as erased.
      FillRect(reinterpret_cast<HDC>(wParam), &client, ColoursOf(*look).backgroundBrush);
      return 1;
    }
    case WM_NCDESTROY:
      // Cleared before the delete so that any later message finds no look and goes to
      // DefWindowProcW.
      SetWindowLongPtrW(box, GWLP_USERDATA, 0);
      delete look;
      return CallWindowProcW(platformProc, box, message, wParam, lParam);
    default:
      return CallWindowProcW(platformProc, box, message, wParam, lParam);
  }
}

}  // namespace

HWND CreateGroupBox(HWND parent, const ControlRect& rect, int id, std::wstring_view caption,
                    const GroupBoxSettings& settings, HFONT font) {
  // The colour and brush are fixed here; only the high-contrast path reads the system's colours
  // again at each paint.
  const COLORREF background = GetSysColor(settings.backgroundSystemColour);
  UniqueBrush brush(CreateSolidBrush(background));
  if (!brush) return nullptr;
  const std::wstring text(caption);
  // Not WS_CLIPCHILDREN: the web view inside draws over the box anyway.
  const DWORD style =
      WS_CHILD | WS_CLIPSIBLINGS | BS_GROUPBOX | AlignmentStyle(settings.captionAlignment);
  HWND box = CreateWindowExW(0, L"BUTTON", text.c_str(), style, rect.left, rect.top, rect.width,
                             rect.height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                             GetModuleHandleW(nullptr), nullptr);
  if (box == nullptr) return nullptr;

  auto* look = new GroupBoxLook{reinterpret_cast<WNDPROC>(GetWindowLongPtrW(box, GWLP_WNDPROC)),
                                settings.textColour, background, std::move(brush)};
  // The look is stored before the procedure is swapped in, so GroupBoxProc finds it from its first
  // message.
  SetWindowLongPtrW(box, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(look));
  SetWindowLongPtrW(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(GroupBoxProc));
  // FALSE: no redraw, as the box is still hidden.
  SendMessageW(box, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return box;
}

HBRUSH AnswerGroupBoxColourQuery(HWND box, HDC dc) {
  const GroupBoxLook* look = LookOf(box);
  if (look == nullptr) return nullptr;
  return UseColours(dc, ColoursOf(*look));
}

}  // namespace plimsett::ui
