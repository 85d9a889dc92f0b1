#include "frontend/win32/Binding.h"

#include <optional>

namespace frontend::win32 {
namespace {

// Brings the rows in line with the model after its items changed, by the model's own last change:
// a line added is one row added, the oldest dropped one row deleted, so a line costs the same in
// a list of ten and of ten thousand. More than one row at a time is drawn once, at the end.
void showItemsChange(ListBox& w, const ui::ListBox& list, uint64_t& shown) {
  const std::optional<ui::ListBox::ItemsChange> change = list.changeSince(shown, w.count());
  shown = list.itemsRevision();
  if (!change) return;
  w.holdRedraw();
  // An emptied list is one step, whatever it held.
  const bool emptied = list.count() == 0;
  std::optional<ListBox::Batch> batch;
  if (!emptied && (change->count > 1 || change->kind == ui::ListBox::ItemsChange::Reset)) batch.emplace(w);
  switch (change->kind) {
    case ui::ListBox::ItemsChange::Added:
      for (int i = change->index; i < change->index + change->count; ++i) w.insertRow(i, list.item(i));
      break;
    case ui::ListBox::ItemsChange::Removed:
      if (emptied) {
        w.clearRows();
        break;
      }
      for (int i = change->index + change->count - 1; i >= change->index; --i) w.deleteRow(i);
      break;
    case ui::ListBox::ItemsChange::Reset:
      w.clearRows();
      for (int i = 0; i < list.count(); ++i) w.insertRow(i, list.item(i));
      break;
  }
}

}  // namespace

void paintCommon(const ui::Control& c, Wnd& w) {
  w.setVisible(c.visible());
  w.setEnabled(c.enabled());
}

Bindings::~Bindings() {
  for (ui::Control* c : observed_) c->setObserver(nullptr);
  // Children before the windows that hold them: the reverse of the order made.
  while (!owned_.empty()) owned_.pop_back();
}

void Bindings::observe(ui::Control& control, std::function<void()> repaint) {
  observed_.push_back(&control);
  control.setObserver(repaint);
  repaint();
}

Label& Bindings::label(ui::Label& c, Label::Args args) {
  args.text = c.caption();
  auto w = std::make_unique<Label>();
  w->Create(args);
  Label& l = keep(c, std::move(w));
  observe(c, [&c, &l] {
    const Wnd::Quiet quiet(l);
    paintCommon(c, l);
    l.setText(c.caption());
  });
  return l;
}

Panel& Bindings::group(ui::Label& c, const Place& place) {
  auto panel = std::make_unique<Panel>();
  panel->Create(place);
  Panel& p = keep(c, std::move(panel));
  RECT inside{0, 0, place.rect.right - place.rect.left, place.rect.bottom - place.rect.top};
  auto box = std::make_unique<GroupBox>();
  box->Create({{p.hwnd(), inside, place.font}, c.caption()});
  GroupBox& g = *box;
  owned_.push_back(std::move(box));
  observe(c, [&c, &p, &g] {
    const Wnd::Quiet quiet(p);
    paintCommon(c, p);
    g.setText(c.caption());
  });
  return p;
}

Panel& Bindings::frame(ui::Label& c, const Place& place) {
  auto panel = std::make_unique<Panel>();
  panel->Create(place);
  Panel& p = keep(c, std::move(panel));
  observe(c, [&c, &p] { paintCommon(c, p); });
  return p;
}

Button& Bindings::button(ui::Button& c, Button::Args args) {
  args.text = args.icon ? std::string() : c.caption();
  args.onClick = [&c] { c.userClick(); };
  auto w = std::make_unique<Button>();
  w->Create(args);
  Button& b = keep(c, std::move(w));
  const bool hasIcon = args.icon != nullptr;
  observe(c, [&c, &b, hasIcon] {
    const Wnd::Quiet quiet(b);
    paintCommon(c, b);
    if (!hasIcon) b.setText(c.caption());
  });
  return b;
}

CheckBox& Bindings::checkBox(ui::CheckBox& c, const Place& place) {
  auto w = std::make_unique<CheckBox>();
  // The box does not toggle itself: the model's answer to the click is what the repaint shows.
  w->Create({place, c.caption(), false, [&c] { c.userClick(); }});
  CheckBox& b = keep(c, std::move(w));
  observe(c, [&c, &b] {
    const Wnd::Quiet quiet(b);
    paintCommon(c, b);
    b.setText(c.caption());
    b.setChecked(c.checked());
  });
  return b;
}

CheckBox& Bindings::toggle(ui::Switch& c, const Place& place) {
  auto w = std::make_unique<CheckBox>();
  w->Create({place, c.caption(), true, [&c] { c.userClick(); }});
  CheckBox& b = keep(c, std::move(w));
  observe(c, [&c, &b] {
    const Wnd::Quiet quiet(b);
    paintCommon(c, b);
    b.setText(c.caption());
    b.setChecked(c.on());
  });
  return b;
}

ListBox& Bindings::list(ui::ListBox& c, ListBox::Args args) {
  auto w = std::make_unique<ListBox>();
  ListBox* self = w.get();
  // No revision the model can reach next: the first repaint shows every item.
  auto shown = std::make_shared<uint64_t>(c.itemsRevision() + 2);
  auto repaint = [&c, self, shown] {
    const Wnd::Quiet quiet(*self);
    paintCommon(c, *self);
    showItemsChange(*self, c, *shown);
    self->setSelected(c.itemIndex());
  };
  args.onSelect = [&c, repaint](int i) {
    c.userSelect(i);
    repaint();  // the model may have answered with another selection, or none
  };
  w->Create(args);
  keep(c, std::move(w));
  observe(c, repaint);
  return *self;
}

ComboBox& Bindings::comboBox(ui::ComboBox& c, const Place& place) {
  auto w = std::make_unique<ComboBox>();
  ComboBox* self = w.get();
  auto repaint = [&c, self] {
    const Wnd::Quiet quiet(*self);
    paintCommon(c, *self);
    self->setItems(c.items());
    self->setSelected(c.itemIndex());
  };
  // The drop-down reports only the user's pick, never a selection made by code.
  w->Create({place, [&c, repaint](int i) {
               c.userSelect(i);
               repaint();
             }});
  keep(c, std::move(w));
  observe(c, repaint);
  return *self;
}

Edit& Bindings::edit(ui::Edit& c, const Place& place) {
  auto w = std::make_unique<Edit>();
  w->Create({place, [&c](const std::string& text) { c.userSetText(text); }});
  Edit& e = keep(c, std::move(w));
  observe(c, [&c, &e] {
    const Wnd::Quiet quiet(e);
    paintCommon(c, e);
    e.setText(c.text());
  });
  return e;
}

TreeView& Bindings::tree(ui::TreeView& c, TreeView::Args args) {
  auto w = std::make_unique<TreeView>();
  w->Create(args);
  TreeView& t = keep(c, std::move(w));
  observe(c, [&c, &t] {
    const Wnd::Quiet quiet(t);
    paintCommon(c, t);
    std::vector<TreeView::Node> nodes;
    for (const ui::TreeView::Node& n : c.nodes()) nodes.push_back({n.text, n.children});
    t.setNodes(nodes, c.expanded());
  });
  return t;
}

ProgressBar& Bindings::progress(ui::ProgressBar& c, const Place& place) {
  auto w = std::make_unique<ProgressBar>();
  w->Create(place);
  ProgressBar& p = keep(c, std::move(w));
  observe(c, [&c, &p] {
    const Wnd::Quiet quiet(p);
    paintCommon(c, p);
    p.setRange(c.min(), c.max());
    p.setPosition(c.position());
  });
  return p;
}

Picture& Bindings::image(ui::Image& c, Picture::Args args) {
  args.onClick = [&c] { c.userClick(); };
  args.onDblClick = [&c] { c.userDblClick(); };
  auto w = std::make_unique<Picture>();
  w->Create(args);
  Picture& p = keep(c, std::move(w));
  observe(c, [&c, &p] { paintCommon(c, p); });
  return p;
}

}  // namespace frontend::win32
