// The GUIDs of the annotation service and its properties are defined here,
// from the platform's own header, so the program imports nothing of oleacc:
// the service is reached through COM alone.
#include <windows.h>

#include <initguid.h>

#include <oleacc.h>

#include "ui/accessibility.h"

#include <string>

namespace plimsett::ui {
namespace {

AnnotationServiceFactory g_serviceFactory = nullptr;

// What a control of this kind is given: a field its label's caption as its
// name, a label the static-text role (it is a window of the program's own
// class, which the system's proxy cannot tell from any other window).
enum class Annotation { None, Name, StaticTextRole };

Annotation AnnotationOf(const ControlRow& row) {
  if (row.namedBy) return Annotation::Name;
  if (row.kind == ControlKind::Label) return Annotation::StaticTextRole;
  return Annotation::None;
}

const MSAAPROPID& PropertyOf(Annotation annotation) {
  return annotation == Annotation::Name ? PROPID_ACC_NAME : PROPID_ACC_ROLE;
}

HRESULT AnnotateOne(IAccPropServices& service, const ControlRow& row, HWND window) {
  const Annotation annotation = AnnotationOf(row);
  if (annotation == Annotation::Name) {
    const std::wstring name(RowOf(*row.namedBy).caption);
    return service.SetHwndPropStr(window, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                  PROPID_ACC_NAME, name.c_str());
  }
  VARIANT role;
  VariantInit(&role);
  V_VT(&role) = VT_I4;
  V_I4(&role) = ROLE_SYSTEM_STATICTEXT;
  return service.SetHwndProp(window, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                             PROPID_ACC_ROLE, role);
}

}  // namespace

ComPtr<IAccPropServices> CreateSystemAnnotationService() {
  ComPtr<IAccPropServices> service;
  if (FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IAccPropServices, service.Receive()))) {
    service.Reset();
  }
  return service;
}

void SetAnnotationServiceFactory(AnnotationServiceFactory factory) { g_serviceFactory = factory; }

void ControlAnnotations::Annotate(const std::array<HWND, kControlCount>& windows) {
  Clear();
  const AnnotationServiceFactory factory =
      g_serviceFactory != nullptr ? g_serviceFactory : CreateSystemAnnotationService;
  service_ = factory();
  if (!service_) return;
  for (const ControlRow& row : kControls) {
    HWND window = windows[IndexOf(row.name)];
    if (window == nullptr || AnnotationOf(row) == Annotation::None) continue;
    if (SUCCEEDED(AnnotateOne(*service_.Get(), row, window))) {
      annotated_[IndexOf(row.name)] = window;
    }
  }
}

void ControlAnnotations::Clear() {
  if (service_) {
    for (const ControlRow& row : kControls) {
      HWND window = annotated_[IndexOf(row.name)];
      if (window == nullptr) continue;
      const MSAAPROPID property = PropertyOf(AnnotationOf(row));
      service_->ClearHwndProps(window, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, &property,
                               1);
    }
  }
  annotated_ = {};
  service_.Reset();
}

}  // namespace plimsett::ui
