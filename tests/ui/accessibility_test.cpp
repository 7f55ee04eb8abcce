// What the window tells screen readers: each field named by its label, each
// label marked as static text, through the Dynamic Annotation service. The
// calls are checked against a recording stand-in for the service; the end
// result, as a screen reader reads it, against the system's own service
// where it has a real one.
#include <windows.h>

#include <oleacc.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "main_window_fixture.h"
#include "ui/accessibility.h"

namespace plimsett::ui::testing {
namespace {

constexpr Control kLabels[] = {Control::标签1, Control::标签2, Control::标签3};

// The pairs as a person sees them on the form: each label stands before
// its field.
struct FieldAndLabel {
  Control field;
  Control label;
};
constexpr FieldAndLabel kFieldsAndLabels[] = {
    {Control::编辑框1, Control::标签1},
    {Control::编辑框2, Control::标签2},
    {Control::编辑框3, Control::标签3},
};

// One call that reached the service.
struct ServiceCall {
  enum Kind { SetText, SetValue, Clear } kind = SetText;
  HWND window = nullptr;
  DWORD object = 0;
  DWORD child = 0;
  std::vector<GUID> properties;
  std::wstring text;             // SetText
  VARTYPE valueType = VT_EMPTY;  // SetValue
  LONG value = 0;
  bool windowExisted = false;  // when the call came
};

// Which of its calls the stand-in refuses: all, as Wine's service does, or
// only the name of 编辑框2.
enum class Refusal { None, Every, NameOfTheMiddleField };

// Records every call and answers as told. Only the calls for windows are
// expected; the others fail the test.
class RecordingService final : public IAccPropServices {
 public:
  std::vector<ServiceCall> calls;
  Refusal refusal = Refusal::None;
  ULONG references = 0;

  HRESULT WINAPI QueryInterface(REFIID iid, void** object) override {
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IAccPropServices)) {
      *object = static_cast<IAccPropServices*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG WINAPI AddRef() override { return ++references; }
  ULONG WINAPI Release() override { return --references; }

  HRESULT WINAPI SetHwndProp(HWND window, DWORD object, DWORD child, MSAAPROPID property,
                             VARIANT value) override {
    ServiceCall& call = Record(ServiceCall::SetValue, window, object, child);
    call.properties.push_back(property);
    call.valueType = V_VT(&value);
    if (V_VT(&value) == VT_I4) call.value = V_I4(&value);
    return refusal == Refusal::Every ? E_NOTIMPL : S_OK;
  }
  HRESULT WINAPI SetHwndPropStr(HWND window, DWORD object, DWORD child, MSAAPROPID property,
                                LPCWSTR text) override {
    ServiceCall& call = Record(ServiceCall::SetText, window, object, child);
    call.properties.push_back(property);
    call.text = text != nullptr ? text : L"(null)";
    if (refusal == Refusal::Every) return E_NOTIMPL;
    const bool middleField = GetDlgCtrlID(window) == ControlId(Control::编辑框2);
    return refusal == Refusal::NameOfTheMiddleField && middleField ? E_FAIL : S_OK;
  }
  HRESULT WINAPI ClearHwndProps(HWND window, DWORD object, DWORD child,
                                const MSAAPROPID* properties, int count) override {
    ServiceCall& call = Record(ServiceCall::Clear, window, object, child);
    call.properties.assign(properties, properties + count);
    return S_OK;
  }

  HRESULT WINAPI SetPropValue(const BYTE*, DWORD, MSAAPROPID, VARIANT) override {
    return Unexpected("SetPropValue");
  }
  HRESULT WINAPI SetPropServer(const BYTE*, DWORD, const MSAAPROPID*, int, IAccPropServer*,
                               AnnoScope) override {
    return Unexpected("SetPropServer");
  }
  HRESULT WINAPI ClearProps(const BYTE*, DWORD, const MSAAPROPID*, int) override {
    return Unexpected("ClearProps");
  }
  HRESULT WINAPI SetHwndPropServer(HWND, DWORD, DWORD, const MSAAPROPID*, int, IAccPropServer*,
                                   AnnoScope) override {
    return Unexpected("SetHwndPropServer");
  }
  HRESULT WINAPI ComposeHwndIdentityString(HWND, DWORD, DWORD, BYTE**, DWORD*) override {
    return Unexpected("ComposeHwndIdentityString");
  }
  HRESULT WINAPI DecomposeHwndIdentityString(const BYTE*, DWORD, HWND*, DWORD*, DWORD*) override {
    return Unexpected("DecomposeHwndIdentityString");
  }
  HRESULT WINAPI SetHmenuProp(HMENU, DWORD, MSAAPROPID, VARIANT) override {
    return Unexpected("SetHmenuProp");
  }
  HRESULT WINAPI SetHmenuPropStr(HMENU, DWORD, MSAAPROPID, LPCWSTR) override {
    return Unexpected("SetHmenuPropStr");
  }
  HRESULT WINAPI SetHmenuPropServer(HMENU, DWORD, const MSAAPROPID*, int, IAccPropServer*,
                                    AnnoScope) override {
    return Unexpected("SetHmenuPropServer");
  }
  HRESULT WINAPI ClearHmenuProps(HMENU, DWORD, const MSAAPROPID*, int) override {
    return Unexpected("ClearHmenuProps");
  }
  HRESULT WINAPI ComposeHmenuIdentityString(HMENU, DWORD, BYTE**, DWORD*) override {
    return Unexpected("ComposeHmenuIdentityString");
  }
  HRESULT WINAPI DecomposeHmenuIdentityString(const BYTE*, DWORD, HMENU*, DWORD*) override {
    return Unexpected("DecomposeHmenuIdentityString");
  }

  std::vector<ServiceCall> CallsOf(ServiceCall::Kind kind) const {
    std::vector<ServiceCall> found;
    for (const ServiceCall& call : calls) {
      if (call.kind == kind) found.push_back(call);
    }
    return found;
  }

 private:
  ServiceCall& Record(ServiceCall::Kind kind, HWND window, DWORD object, DWORD child) {
    ServiceCall call;
    call.kind = kind;
    call.window = window;
    call.object = object;
    call.child = child;
    call.windowExisted = IsWindow(window) != FALSE;
    calls.push_back(call);
    return calls.back();
  }
  static HRESULT Unexpected(const char* method) {
    ADD_FAILURE() << "the window called " << method;
    return E_NOTIMPL;
  }
};

RecordingService* g_service = nullptr;
bool g_serviceMissing = false;

ComPtr<IAccPropServices> HandOutRecordingService() {
  if (g_serviceMissing || g_service == nullptr) return {};
  g_service->AddRef();
  return ComPtr<IAccPropServices>::Adopt(g_service);
}

std::wstring PrintableGuid(const GUID& guid) {
  wchar_t text[40] = {};
  StringFromGUID2(guid, text, 40);
  return text;
}

// The main window with the recording stand-in as its annotation service.
class AnnotationTest : public MainWindowTest {
 protected:
  void SetUp() override {
    g_service = &service_;
    SetAnnotationServiceFactory(HandOutRecordingService);
    MainWindowTest::SetUp();
  }
  void TearDown() override {
    MainWindowTest::TearDown();
    SetAnnotationServiceFactory(nullptr);
    g_service = nullptr;
    g_serviceMissing = false;
  }

  // The one call of `kind` for `target`; fails the test when there is not
  // exactly one.
  ServiceCall OnlyCallFor(ServiceCall::Kind kind, Control target) const {
    std::vector<ServiceCall> found;
    for (const ServiceCall& call : service_.CallsOf(kind)) {
      if (call.window == control(target)) found.push_back(call);
    }
    EXPECT_EQ(found.size(), 1u) << "calls of kind " << kind << " for control " << ControlId(target);
    return found.empty() ? ServiceCall{} : found.front();
  }

  void DestroyMainWindow() {
    DestroyWindow(window());
    PumpPending();
  }

  RecordingService service_;
};

void ExpectOneProperty(const ServiceCall& call, const GUID& property) {
  ASSERT_EQ(call.properties.size(), 1u);
  EXPECT_TRUE(IsEqualGUID(call.properties.front(), property))
      << "property " << PrintableGuid(call.properties.front());
}

void ExpectTheControlItself(const ServiceCall& call) {
  EXPECT_EQ(call.object, static_cast<DWORD>(OBJID_CLIENT));
  EXPECT_EQ(call.child, static_cast<DWORD>(CHILDID_SELF));
}

// 编辑框2 matters most: the system's guess from the stacking order would
// name it after a button.
TEST_F(AnnotationTest, EachFieldIsNamedByTheCaptionOfItsOwnLabel) {
  for (const FieldAndLabel& pair : kFieldsAndLabels) {
    SCOPED_TRACE(ControlId(pair.field));
    const ServiceCall call = OnlyCallFor(ServiceCall::SetText, pair.field);
    ExpectTheControlItself(call);
    ExpectOneProperty(call, PROPID_ACC_NAME);
    EXPECT_EQ(call.text, ReadWideText(control(pair.label)));
    EXPECT_FALSE(call.text.empty());
  }
}

TEST_F(AnnotationTest, EachLabelIsMarkedAsStaticText) {
  for (Control label : kLabels) {
    SCOPED_TRACE(ControlId(label));
    const ServiceCall call = OnlyCallFor(ServiceCall::SetValue, label);
    ExpectTheControlItself(call);
    ExpectOneProperty(call, PROPID_ACC_ROLE);
    EXPECT_EQ(call.valueType, VT_I4);
    EXPECT_EQ(call.value, ROLE_SYSTEM_STATICTEXT);
  }
}

// Buttons, the group box and the web view name themselves.
TEST_F(AnnotationTest, NothingElseIsAnnotated) {
  std::vector<HWND> expected;
  for (const FieldAndLabel& pair : kFieldsAndLabels) {
    expected.push_back(control(pair.field));
    expected.push_back(control(pair.label));
  }
  EXPECT_EQ(service_.calls.size(), expected.size());
  for (const ServiceCall& call : service_.calls) {
    EXPECT_NE(std::find(expected.begin(), expected.end(), call.window), expected.end())
        << "a call for a window that is no field and no label";
  }
}

TEST_F(AnnotationTest, AnnotationsAreClearedWhileTheControlsStillExistAndTheServiceIsLetGo) {
  const std::vector<ServiceCall> set = service_.calls;
  ASSERT_EQ(set.size(), 6u);
  DestroyMainWindow();
  const std::vector<ServiceCall> cleared = service_.CallsOf(ServiceCall::Clear);
  ASSERT_EQ(cleared.size(), set.size());
  for (const ServiceCall& annotation : set) {
    const auto clear = std::find_if(cleared.begin(), cleared.end(), [&](const ServiceCall& call) {
      return call.window == annotation.window;
    });
    ASSERT_NE(clear, cleared.end()) << "an annotation was never cleared";
    EXPECT_TRUE(clear->windowExisted) << "cleared after its window was gone";
    ExpectTheControlItself(*clear);
    ExpectOneProperty(*clear, annotation.properties.front());
  }
  EXPECT_EQ(service_.references, 0u);
}

// The window must work the same when the service is missing or refuses:
// Wine's answers E_NOTIMPL to every call.
struct FailureCase {
  const char* name;
  bool missing;
  Refusal refusal;
  std::size_t clearsExpected;  // only what the service took is cleared
};

class AnnotationFailureTest : public AnnotationTest,
                              public ::testing::WithParamInterface<FailureCase> {
 protected:
  void SetUp() override {
    g_serviceMissing = GetParam().missing;
    service_.refusal = GetParam().refusal;
    AnnotationTest::SetUp();
  }
};

TEST_P(AnnotationFailureTest, TheWindowWorksAndOnlyWhatWasTakenIsCleared) {
  // The fixture's set-up has shown the window and waited for it to be
  // active with a focused control.
  WriteAnsiText(control(Control::编辑框1), "abc");
  SendMessageW(control(Control::按钮文本到字节集), BM_CLICK, 0, 0);
  PumpPending();
  EXPECT_EQ(ReadAnsiText(control(Control::编辑框2)), "97,98,99");
  DestroyMainWindow();
  // A refusal does not keep the other controls from being asked.
  EXPECT_EQ(service_.CallsOf(ServiceCall::SetText).size(), GetParam().missing ? 0u : 3u);
  EXPECT_EQ(service_.CallsOf(ServiceCall::SetValue).size(), GetParam().missing ? 0u : 3u);
  const std::vector<ServiceCall> cleared = service_.CallsOf(ServiceCall::Clear);
  EXPECT_EQ(cleared.size(), GetParam().clearsExpected);
  for (const ServiceCall& call : cleared) {
    if (GetParam().refusal == Refusal::NameOfTheMiddleField) {
      EXPECT_NE(GetDlgCtrlID(call.window), ControlId(Control::编辑框2)) << "a refused name cleared";
    }
  }
  EXPECT_EQ(service_.references, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Services, AnnotationFailureTest,
    ::testing::Values(FailureCase{"Missing", true, Refusal::None, 0},
                      FailureCase{"RefusesEveryCall", false, Refusal::Every, 0},
                      FailureCase{"RefusesOneName", false, Refusal::NameOfTheMiddleField, 5}),
    [](const auto& instance) { return instance.param.name; });

// The system's own service, read back the way a screen reader reads it:
// through the accessible object of each control's client area.
using ScreenReaderTest = MainWindowTest;

struct BstrFree {
  void operator()(BSTR text) const { SysFreeString(text); }
};

// Why the system's service cannot be checked here; empty when it can.
// Asked of the service itself, on a window of the test's own.
std::string SystemServiceUnusable() {
  ComPtr<IAccPropServices> service;
  if (FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IAccPropServices, service.Receive()))) {
    return "this system has no Dynamic Annotation service (CLSID_AccPropServices)";
  }
  HWND scratch = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 10, 10, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
  const HRESULT answer = service->SetHwndPropStr(scratch, static_cast<DWORD>(OBJID_CLIENT),
                                                 CHILDID_SELF, PROPID_ACC_NAME, L"probe");
  if (SUCCEEDED(answer)) {
    service->ClearHwndProps(scratch, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                            &PROPID_ACC_NAME, 1);
  }
  DestroyWindow(scratch);
  if (answer == E_NOTIMPL) {
    return "this system's Dynamic Annotation service is a stub: SetHwndPropStr answers "
           "E_NOTIMPL (as Wine's does), so no annotation can be read back";
  }
  if (FAILED(answer)) {
    char text[80];
    wsprintfA(text, "the system's SetHwndPropStr fails with 0x%08lX", static_cast<long>(answer));
    return text;
  }
  return {};
}

ComPtr<IAccessible> AccessibleOf(HWND window) {
  ComPtr<IAccessible> accessible;
  if (FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                        accessible.Receive()))) {
    accessible.Reset();
  }
  return accessible;
}

VARIANT Self() {
  VARIANT self;
  VariantInit(&self);
  V_VT(&self) = VT_I4;
  V_I4(&self) = CHILDID_SELF;
  return self;
}

TEST_F(ScreenReaderTest, FieldsAreReadByTheirLabelsCaptionsAndLabelsAsStaticText) {
  if (const std::string reason = SystemServiceUnusable(); !reason.empty()) GTEST_SKIP() << reason;
  for (const FieldAndLabel& pair : kFieldsAndLabels) {
    SCOPED_TRACE(ControlId(pair.field));
    const ComPtr<IAccessible> field = AccessibleOf(control(pair.field));
    ASSERT_TRUE(field);
    BSTR name = nullptr;
    ASSERT_EQ(field->get_accName(Self(), &name), S_OK);
    const std::unique_ptr<OLECHAR, BstrFree> owned(name);
    EXPECT_EQ(std::wstring(name != nullptr ? name : L""), ReadWideText(control(pair.label)));

    const ComPtr<IAccessible> label = AccessibleOf(control(pair.label));
    ASSERT_TRUE(label);
    VARIANT role;
    VariantInit(&role);
    ASSERT_EQ(label->get_accRole(Self(), &role), S_OK);
    EXPECT_EQ(V_VT(&role), VT_I4);
    EXPECT_EQ(V_I4(&role), ROLE_SYSTEM_STATICTEXT);
    VariantClear(&role);
  }
}

}  // namespace
}  // namespace plimsett::ui::testing
