// Names and roles for screen readers, given through the system's Dynamic
// Annotation service: each text field is announced by its label's caption
// and each label as static text. The window works the same without them,
// so a service that is missing or refuses a call is simply not used.
#pragma once

#include <windows.h>

#include <oleacc.h>

#include <array>

#include "ui/com_ptr.h"
#include "ui/control_table.h"

namespace plimsett::ui {

// The service that takes the annotations; empty when there is none.
using AnnotationServiceFactory = ComPtr<IAccPropServices> (*)();

// The system's service (oleacc's CAccPropServices) in the calling thread's
// apartment; empty without OLE or when the system has none.
ComPtr<IAccPropServices> CreateSystemAnnotationService();

// Chooses the service of every window annotated from now on; nullptr brings
// back CreateSystemAnnotationService.
void SetAnnotationServiceFactory(AnnotationServiceFactory factory);

// The annotations of one window's controls. They are keyed by the controls'
// windows, so they must be cleared while those windows still exist: a later
// window given the same handle would otherwise inherit them.
class ControlAnnotations {
 public:
  ControlAnnotations() = default;
  ControlAnnotations(const ControlAnnotations&) = delete;
  ControlAnnotations& operator=(const ControlAnnotations&) = delete;
  ~ControlAnnotations() { Clear(); }

  // `windows` is indexed like the control table.
  void Annotate(const std::array<HWND, kControlCount>& windows);
  // Takes back what Annotate set and lets the service go.
  void Clear();

 private:
  ComPtr<IAccPropServices> service_;
  // The windows whose annotation the service took, by control.
  std::array<HWND, kControlCount> annotated_{};
};

}  // namespace plimsett::ui
