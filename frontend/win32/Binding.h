#pragma once
// Ties model controls to Win32 controls. The model is the truth: each control repaints from its
// model control whenever that reports a change, inside a Wnd::Quiet, so a change made by code
// never comes back as input. The user's input goes to the model control as its user action.
// The Bindings own the controls they make.
#include <functional>
#include <memory>
#include <vector>

#include "frontend/win32/Controls.h"
#include "frontend/win32/Panel.h"
#include "ui/CheckBox.h"
#include "ui/Control.h"
#include "ui/ListBox.h"
#include "ui/TreeView.h"

namespace frontend::win32 {

class Bindings {
 public:
  Bindings() = default;
  Bindings(const Bindings&) = delete;
  Bindings& operator=(const Bindings&) = delete;
  // Detaches every observer, then destroys the controls: the model stays.
  ~Bindings();

  // Repaints with `repaint` now and after every change of `control`. Several controls may share
  // one repaint (a page area and its pages).
  void observe(ui::Control& control, std::function<void()> repaint);

  Label& label(ui::Label& model, Label::Args args);
  // A group: its frame and caption in a panel that holds the group's controls.
  Panel& group(ui::Label& model, const Place& place);
  Panel& frame(ui::Label& model, const Place& place);  // visible and enabled only
  Button& button(ui::Button& model, Button::Args args);
  CheckBox& checkBox(ui::CheckBox& model, const Place& place);
  CheckBox& toggle(ui::Switch& model, const Place& place);
  ListBox& list(ui::ListBox& model, ListBox::Args args);
  ComboBox& comboBox(ui::ComboBox& model, const Place& place);
  Edit& edit(ui::Edit& model, const Place& place);
  TreeView& tree(ui::TreeView& model, TreeView::Args args);
  ProgressBar& progress(ui::ProgressBar& model, const Place& place);
  Picture& image(ui::Image& model, Picture::Args args);

  // Every control made, in the order made, with its model control.
  struct Made {
    ui::Control* model;
    Wnd* wnd;
  };
  const std::vector<Made>& made() const { return made_; }

 private:
  template <class W>
  W& keep(ui::Control& model, std::unique_ptr<W> w) {
    W& ref = *w;
    // Made later lies higher, as the window's design stacks its controls.
    ref.toTop();
    made_.push_back({&model, w.get()});
    owned_.push_back(std::move(w));
    return ref;
  }

  std::vector<ui::Control*> observed_;
  std::vector<std::unique_ptr<Wnd>> owned_;
  std::vector<Made> made_;
};

// The common state of a control on its window: visible and enabled.
void paintCommon(const ui::Control& control, Wnd& wnd);

}  // namespace frontend::win32
