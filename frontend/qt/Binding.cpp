#include "frontend/qt/Binding.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <memory>
#include <optional>

#include "frontend/qt/PictureBox.h"
#include "frontend/qt/ToggleSwitch.h"

namespace frontend::qt {
namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

// Brings a list widget's rows in line with the model's items, touching only the rows between the
// common head and the common tail: lists that grow at one end stay cheap to repaint.
void syncRows(QListWidget* widget, const ui::ListBox& list) {
  const int have = widget->count();
  const int want = list.count();
  int head = 0;
  while (head < have && head < want && widget->item(head)->text() == q(list.item(head))) ++head;
  int tail = 0;
  while (tail < have - head && tail < want - head && widget->item(have - 1 - tail)->text() == q(list.item(want - 1 - tail)))
    ++tail;
  for (int i = have - tail - 1; i >= head; --i) delete widget->takeItem(i);
  for (int i = head; i < want - tail; ++i) widget->insertItem(i, q(list.item(i)));
}

// Brings the rows in line with the model after its items changed: only the rows of the one change
// made since the rows were last brought in line, so that adding a line to a long list costs what
// adding it to a short one does; every row compared when more has happened since.
void syncRowsAfter(QListWidget* widget, const ui::ListBox& list, uint64_t& synced) {
  const std::optional<ui::ListBox::ItemsChange> change = list.changeSince(synced, widget->count());
  synced = list.itemsRevision();
  if (!change) return;
  if (change->kind == ui::ListBox::ItemsChange::Added) {
    for (int i = change->index; i < change->index + change->count; ++i) widget->insertItem(i, q(list.item(i)));
  } else if (change->kind == ui::ListBox::ItemsChange::Removed) {
    if (list.count() == 0)
      widget->clear();
    else
      for (int i = change->index + change->count - 1; i >= change->index; --i) delete widget->takeItem(i);
  } else {
    syncRows(widget, list);
  }
}

// A press on a list row resets this, a change of the current row sets it: a click that changed
// the row has already been reported, a click on the row that was current is reported on release.
class ListClickFilter : public QObject {
 public:
  using QObject::QObject;
  bool rowChangedByPress = false;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress) rowChangedByPress = false;
    return false;
  }
};

}  // namespace

void paintCommon(const ui::Control& control, QWidget* widget) {
  widget->setObjectName(q(control.name()));
  widget->setHidden(!control.visible());
  widget->setEnabled(control.enabled());
}

Bindings::~Bindings() {
  for (ui::Control* c : observed_) c->setObserver(nullptr);
}

void Bindings::observe(ui::Control& control, std::function<void()> repaint) {
  observed_.push_back(&control);
  control.setObserver(repaint);
  repaint();
}

void Bindings::label(ui::Label& c, QLabel* w) {
  observe(c, [&c, w] {
    const QSignalBlocker block(w);
    paintCommon(c, w);
    w->setText(q(c.caption()));
  });
}

void Bindings::group(ui::Label& c, QGroupBox* w) {
  observe(c, [&c, w] {
    const QSignalBlocker block(w);
    paintCommon(c, w);
    w->setTitle(q(c.caption()));
  });
}

void Bindings::frame(ui::Label& c, QWidget* w) {
  observe(c, [&c, w] {
    const QSignalBlocker block(w);
    paintCommon(c, w);
  });
}

void Bindings::button(ui::Button& c, QAbstractButton* w) {
  auto repaint = [&c, w] {
    const QSignalBlocker block(w);
    paintCommon(c, w);
    w->setText(q(c.caption()));
  };
  observe(c, repaint);
  QObject::connect(w, &QAbstractButton::clicked, w, [&c] { c.userClick(); });
}

void Bindings::action(ui::Button& c, QAction* a) {
  observe(c, [&c, a] {
    const QSignalBlocker block(a);
    a->setObjectName(q(c.name()));
    a->setText(q(c.caption()));
    a->setVisible(c.visible());
    a->setEnabled(c.enabled());
  });
  QObject::connect(a, &QAction::triggered, a, [&c] { c.userClick(); });
}

void Bindings::checkBox(ui::CheckBox& c, QCheckBox* w) {
  auto repaint = [&c, w] {
    const QSignalBlocker block(w);
    paintCommon(c, w);
    w->setText(q(c.caption()));
    w->setChecked(c.checked());
  };
  observe(c, repaint);
  // The widget has toggled itself already; the model decides, and the repaint shows its answer.
  QObject::connect(w, &QAbstractButton::clicked, w, [&c, repaint] {
    c.userClick();
    repaint();
  });
}

void Bindings::toggle(ui::Switch& c, ToggleSwitch* w) {
  observe(c, [&c, w] {
    const QSignalBlocker block(w);
    paintCommon(c, w);
    w->setText(q(c.caption()));
    w->setOn(c.on());
  });
  // The switch changes when the button goes down, and its click event follows.
  QObject::connect(w, &QAbstractButton::pressed, w, [&c] { c.userClick(); });
}

void Bindings::list(ui::ListBox& c, QListWidget* w) {
  // Each added row makes the view lay out its rows again on the next turn of the loop, and a list
  // that grows by a line a turn would lay out all of them each time: the program's rows are one
  // line of text in one font, so their height is the first row's, and the view lays them out a
  // batch a turn, the rows shown first, so that a line costs the same at 10 rows and at 10,000.
  w->setUniformItemSizes(true);
  w->setLayoutMode(QListView::Batched);
  w->setBatchSize(200);
  // No revision the model can reach next: the first repaint compares every row.
  auto synced = std::make_shared<uint64_t>(c.itemsRevision() + 2);
  auto repaint = [&c, w, synced] {
    const QSignalBlocker block(w);
    paintCommon(c, w);
    syncRowsAfter(w, c, *synced);
    w->setCurrentRow(c.itemIndex());
    if (c.itemIndex() < 0) w->clearSelection();
  };
  observe(c, repaint);
  auto* filter = new ListClickFilter(w);
  w->viewport()->installEventFilter(filter);
  QObject::connect(w, &QListWidget::currentRowChanged, w, [&c, filter, repaint](int row) {
    filter->rowChangedByPress = true;
    if (row >= 0) c.userSelect(row);
    repaint();
  });
  QObject::connect(w, &QListWidget::itemClicked, w, [&c, w, filter, repaint](QListWidgetItem* item) {
    const bool reported = filter->rowChangedByPress;
    filter->rowChangedByPress = false;
    if (reported) return;
    c.userSelect(w->row(item));
    repaint();
  });
}

void Bindings::comboBox(ui::ComboBox& c, QComboBox* w) {
  auto repaint = [&c, w] {
    const QSignalBlocker block(w);
    paintCommon(c, w);
    QStringList items;
    for (const std::string& item : c.items()) items << q(item);
    QStringList shown;
    for (int i = 0; i < w->count(); ++i) shown << w->itemText(i);
    if (shown != items) {
      w->clear();
      w->addItems(items);
    }
    w->setCurrentIndex(c.itemIndex());
  };
  observe(c, repaint);
  // activated comes only from the user's pick, never from setCurrentIndex.
  QObject::connect(w, &QComboBox::activated, w, [&c, repaint](int index) {
    c.userSelect(index);
    repaint();
  });
}

void Bindings::edit(ui::Edit& c, QLineEdit* w) {
  observe(c, [&c, w] {
    const QSignalBlocker block(w);
    paintCommon(c, w);
    if (w->text() != q(c.text())) w->setText(q(c.text()));
  });
  QObject::connect(w, &QLineEdit::textEdited, w, [&c](const QString& text) { c.userSetText(text.toStdString()); });
}

void Bindings::tree(ui::TreeView& c, QTreeWidget* w) {
  observe(c, [&c, w] {
    const QSignalBlocker block(w);
    paintCommon(c, w);
    w->clear();
    for (const ui::TreeView::Node& node : c.nodes()) {
      auto* top = new QTreeWidgetItem(w, QStringList{q(node.text)});
      for (const std::string& child : node.children) new QTreeWidgetItem(top, QStringList{q(child)});
    }
    if (c.expanded()) w->expandAll();
  });
}

void Bindings::progress(ui::ProgressBar& c, QProgressBar* w) {
  observe(c, [&c, w] {
    const QSignalBlocker block(w);
    paintCommon(c, w);
    w->setRange(c.min(), c.max());
    w->setValue(c.position());
  });
}

void Bindings::image(ui::Image& c, PictureBox* w) {
  observe(c, [&c, w] {
    const QSignalBlocker block(w);
    paintCommon(c, w);
  });
  w->onClick = [&c] { c.userClick(); };
  w->onDblClick = [&c] { c.userDblClick(); };
}

}  // namespace frontend::qt
