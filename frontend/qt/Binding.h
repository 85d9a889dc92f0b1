#pragma once
// Ties model controls to widgets. The model is the truth: each widget repaints from its control
// whenever the control reports a change, with the widget's signals blocked, so a change made by
// code never comes back as input. The user's input goes to the control as its user action.
#include <functional>
#include <string>
#include <vector>

#include "ui/CheckBox.h"
#include "ui/Control.h"
#include "ui/ListBox.h"
#include "ui/TreeView.h"

class QAbstractButton;
class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QTreeWidget;
class QWidget;

namespace frontend::qt {

class PictureBox;
class ToggleSwitch;

class Bindings {
 public:
  Bindings() = default;
  Bindings(const Bindings&) = delete;
  Bindings& operator=(const Bindings&) = delete;
  // Detaches every observer: the widgets may go, the model stays.
  ~Bindings();

  // Repaints with `repaint` now and after every change of `control`. Several controls may share
  // one repaint (a page area and its pages).
  void observe(ui::Control& control, std::function<void()> repaint);

  void label(ui::Label& control, QLabel* widget);
  void group(ui::Label& control, QGroupBox* widget);
  void frame(ui::Label& control, QWidget* widget);  // visible and enabled only
  void button(ui::Button& control, QAbstractButton* widget);
  void action(ui::Button& control, QAction* action);
  void checkBox(ui::CheckBox& control, QCheckBox* widget);
  void toggle(ui::Switch& control, ToggleSwitch* widget);
  void list(ui::ListBox& control, QListWidget* widget);
  void comboBox(ui::ComboBox& control, QComboBox* widget);
  void edit(ui::Edit& control, QLineEdit* widget);
  void tree(ui::TreeView& control, QTreeWidget* widget);
  void progress(ui::ProgressBar& control, QProgressBar* widget);
  void image(ui::Image& control, PictureBox* widget);

 private:
  std::vector<ui::Control*> observed_;
};

// The common state of a control on its widget: name, visible, enabled.
void paintCommon(const ui::Control& control, QWidget* widget);

}  // namespace frontend::qt
