// Building the parameter pages from the page plan, the offered navigation
// items and the add-on read-outs.
#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTextBrowser>

#include "app/IniFile.h"
#include "app/NavList.h"
#include "app/TfrmInterface.h"
#include "device/HandlerScope.h"
#include "device/Identification.h"
#include "params/BlockMapping.h"
#include "params/ItemControls.h"
#include "params/OfferedPages.h"
#include "params/PagePlan.h"

namespace {

constexpr int kLabelHeight = 20;
constexpr int kWidgetHeight = 24;
// Every page's content widget is this wide; the widget columns built below end at x0 + 370, which
// stays inside it.
constexpr int kPageContentWidth = 410;

// The item index is kept in the dynamic property "Tag", which FillAddonReadouts reads back to find
// the profile item behind a read-out box; the two mode selector widgets get 99 instead of an
// index.
void SetTag(QObject* o, int tag) {
  o->setProperty("Tag", tag);
}

// Plain-text format keeps profile captions from being read as rich text; after the bold 12-point
// font and the fixed 20-pixel row are set, FitCaption is given the width w.
QLabel* CaptionLabel(const QString& name, const QString& text, QWidget* parent, int x, int y, int w) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setTextFormat(Qt::PlainText);
  l->setText(text);
  QFont f = l->font();
  f.setBold(true);
  f.setPointSize(12);
  l->setFont(f);
  l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  l->setGeometry(x, y, w, kLabelHeight);
  FitCaption(l, w);
  return l;
}

// A page: a scroll area, so a long profile page stays reachable; the rows
// lie on its content widget.
QScrollArea* MakePage(const QString& name, QWidget* parent) {
  auto* page = new QScrollArea(parent);
  page->setObjectName(name);
  page->setFrameShape(QFrame::NoFrame);
  // Not resizable, so the content keeps the size BuildPlannedPage gives it, and a page taller than
  // the area scrolls vertically only.
  page->setWidgetResizable(false);
  page->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget;
  content->setObjectName(name + "Content");
  // The height 10 only lasts until BuildPlannedPage resizes the content to the planned height.
  content->resize(kPageContentWidth, 10);
  page->setWidget(content);
  // Every page is created hidden; nothing in this file shows one.
  page->hide();
  return page;
}

// Gives back the scroll area's content widget, or the widget itself when it is not a scroll area,
// so rows can be placed on either kind of page.
QWidget* PageContent(QWidget* page) {
  auto* area = qobject_cast<QScrollArea*>(page);
  return area ? area->widget() : page;
}

}  // namespace

// While any handler scope is open (HandlerDepth above zero) the rebuild is only flagged, because
// building deletes the pages that handler may be using; otherwise the pages are built at once.
void TfrmInterface::RequestPageRebuild() {
  if (HandlerDepth > 0) {
    RebuildPending = true;
    return;
  }
  BuildParameterPages();
}

// The call is queued on the event loop, so RunPendingRebuild runs only after the current handler
// has returned.
void TfrmInterface::PostPendingRebuild() {
  QMetaObject::invokeMethod(
      this, [this] { RunPendingRebuild(); }, Qt::QueuedConnection);
}

void TfrmInterface::RunPendingRebuild() {
  // A handler that began after the post holds it back again; the last
  // scope to close posts it anew.
  if (!RebuildPending || HandlerDepth > 0) return;
  BuildParameterPages();
}

void TfrmInterface::BuildParameterPages() {
  // The build shows a message and may re-read a mode, both of which wait: a
  // reset meanwhile must not delete the pages being filled.
  HandlerScope scope(*this);
  // The flag is cleared first, so a rebuild requested while this build runs sets it again and is
  // not lost.
  RebuildPending = false;
  Panel6->hide();
  web->move(800, web->y());

  // The item registry is emptied before the old pages are deleted, so none of its entries points
  // to a deleted widget.
  PageItems.clear();
  // The three arrays are indexed in step, one entry per parameter page slot. The loop deletes each
  // old page together with its rows and puts a fresh empty scroll area in the same slot.
  QWidget** pages[] = {&tabLayout2, &tabLayout3, &tabLayout4, &tabLayout5, &tabLayout6, &tabLayout7};
  QLabel* labels[] = {tabLabel2, tabLabel3, tabLabel4, tabLabel5, tabLabel6, tabLabel7};
  QLabel* images[] = {tabImage2, tabImage3, tabImage4, tabImage5, tabImage6, tabImage7};
  for (int k = 0; k < 6; ++k) {
    const QString name = QStringLiteral("tabLayout%1").arg(k + 2);
    delete *pages[k];
    *pages[k] = MakePage(name, Panel3);
  }
  // tabLayout8 is not rebuilt: it is only moved back under Panel3 and hidden.
  if (tabLayout8) {
    tabLayout8->setParent(Panel3);
    tabLayout8->hide();
  }

  const bool chinese = ChineseChosen();
  const PagePlan plan = PlanPages(Session.Profile, chinese);
  PendingHandlers handlersPending;
  // Each reason the planner gives is logged through WarnProfileOnce, so a repeated rebuild logs it
  // only once.
  for (const QString& reason : plan.reasons) WarnProfileOnce(reason);

  // p also indexes the six-entry label, image and page arrays, so the plan must hold at most six
  // pages. Slots past the plan's count stay as new empty pages, and their labels keep the text
  // they had.
  for (size_t p = 0; p < plan.pages.size(); ++p) {
    const PlannedPage& page = plan.pages[p];
    labels[p]->setText(page.caption);
    LoadImageFile(images[p], page.icon);
    BuildPlannedPage(static_cast<int>(p), page, PageContent(*pages[p]), handlersPending);
  }

  // Handlers are connected only after every page exists. MarkUnstorableItems needs the finished
  // registry, because it looks widgets up by item index.
  ConnectItemHandlers(handlersPending);
  MarkUnstorableItems();

  // The read-outs are filled after the pages and the registry are complete, since
  // FillAddonReadouts finds its boxes through PageItems.
  ApplyLinkRules();
  ShowOfferedPages();
  FillAddonReadouts();
  // Device settings are shown only for an identified device whose controller name, hardware
  // version and firmware version are all non-empty.
  if (Session.DeviceIdentified && !Session.ControllerName.isEmpty() && !Session.HardwareVersion.isEmpty() &&
      !Session.FirmwareVersion.isEmpty())
    ShowDeviceSettings();
}

void TfrmInterface::BuildPlannedPage(int p, const PlannedPage& page, QWidget* content,
                                     PendingHandlers& handlersPending) {
  // The width stays fixed; the height follows the plan, plus a small margin below the last row.
  content->resize(kPageContentWidth, page.contentHeight + 12);

  std::vector<QGroupBox*> boxes;
  for (size_t b = 0; b < page.boxes.size(); ++b) {
    auto* box = new QGroupBox(content);
    // Box names count from 1: the first box of the first page (p 0, b 0) becomes "gbPage1Box1".
    box->setObjectName(QStringLiteral("gbPage%1Box%2").arg(p + 1).arg(b + 1));
    // The box title is a single decorative glyph.
    box->setTitle(QStringLiteral("\u2756"));
    box->setGeometry(kBoxX, page.boxes[b].y, kBoxWidth, page.boxes[b].height);
    boxes.push_back(box);
  }
  // A negative box index places the widget directly on the page content. Any other value must be a
  // valid index into page.boxes.
  auto parentOf = [&](int box) -> QWidget* { return box >= 0 ? boxes[static_cast<size_t>(box)] : content; };

  if (page.modeSelector) {
    const PlannedModeSelector& sel = *page.modeSelector;
    BuildModeSelector(sel, parentOf(sel.box), handlersPending);
  }

  for (const PlannedItem& it : page.items) {
    // Hidden items get no registry entry, so any lookup by their index finds no widget.
    if (it.mode == kModeHidden) continue;
    QWidget* parent = parentOf(it.box);
    // The item is registered before its caption and widgets, which are all stored under it.index.
    PageItems.addItem(it.index, it.mode);
    // The caption takes the first 170 pixels of the row. The widgets then start at x0 + 170, or x0
    // + 290 and x0 + 292 for the narrow value boxes.
    QLabel* caption = CaptionLabel("lItem" + it.suffix, it.caption, parent, it.x0, LabelY(it.row), 170);
    SetTag(caption, it.index);
    PageItems.setCaption(it.index, caption);
    BuildItemWidgets(it, parent, handlersPending);
  }
}

void TfrmInterface::BuildModeSelector(const PlannedModeSelector& sel, QWidget* parent,
                                      PendingHandlers& handlersPending) {
  const int r = sel.row;
  // The caption text comes from the "common" section of the language file; it is empty when no
  // language file is loaded.
  CaptionLabel("lMode", LangIni ? LangIni->readString("common", LangKey("Mode"), QString()) : QString(),
               parent, sel.x0, LabelY(r), 90);
  auto* cb = new QComboBox(parent);
  cb->setObjectName("cbMode");
  SetTag(cb, 99);
  // The mode combo spans x0 + 100 to x0 + 220, and the name edit spans x0 + 230 to x0 + 370.
  cb->setGeometry(sel.x0 + 100, WidgetY(r), 120, kWidgetHeight);
  cb->addItems(sel.entries);
  if (sel.selected >= 0) cb->setCurrentIndex(sel.selected);
  auto* name = new QLineEdit(parent);
  name->setObjectName("eName");
  SetTag(name, 99);
  name->setGeometry(sel.x0 + 230, WidgetY(r), 140, kWidgetHeight);
  PageItems.setModeSelector(cb, name);
  // The combo reacts to the wheel only when it has focus; the name edit also receives key events.
  handlersPending.push_back({cb, ItemEventFilter::Focus | ItemEventFilter::WheelWhenFocused});
  handlersPending.push_back({name, ItemEventFilter::Focus | ItemEventFilter::Keys});
}

void TfrmInterface::BuildItemWidgets(const PlannedItem& it, QWidget* parent,
                                     PendingHandlers& handlersPending) {
  const int x0 = it.x0, r = it.row;
  // The option combo is decided apart from the chain below. An item can therefore have a combo and
  // also one value widget, and the chain picks at most one value widget.
  if (HasOptionCombo(it.mode)) {
    auto* cb = new QComboBox(parent);
    cb->setObjectName("cbItem" + it.suffix);
    SetTag(cb, it.index);
    cb->setGeometry(x0 + 170, WidgetY(r), it.comboWidth, kWidgetHeight);
    cb->addItems(it.entries);
    if (it.selected >= 0) cb->setCurrentIndex(it.selected);
    PageItems.setCombo(it.index, cb);
    handlersPending.push_back({cb, ItemEventFilter::Focus | ItemEventFilter::WheelWhenFocused});
  }
  if (it.mode == kModeCustomInt || it.mode == kModeCustomTenths) {
    auto* spin = new QDoubleSpinBox(parent);
    spin->setObjectName("eItem" + it.suffix);
    SetTag(spin, it.index);
    spin->setGeometry(x0 + 292, WidgetY(r), 78, kWidgetHeight);
    QFont f = spin->font();
    f.setPointSize(10);
    spin->setFont(f);
    spin->setDecimals(it.spinDecimals);
    spin->setRange(it.spinMin, it.spinMax);
    spin->setSingleStep(it.spinStep);
    spin->setValue(it.spinValue);
    spin->setSuffix(it.unit);
    spin->setEnabled(false);
    PageItems.setValue(it.index, spin);
    handlersPending.push_back({spin, ItemEventFilter::Focus | ItemEventFilter::WheelWhenFocused});
  } else if (IsCurveMode(it.mode)) {
    auto* hex = new QLineEdit(parent);
    hex->setObjectName("eItem" + it.suffix);
    SetTag(hex, it.index);
    hex->setGeometry(x0 + 290, WidgetY(r), 80, kWidgetHeight);
    // The curve text is read-only, hidden, and has its cursor at 0 so a long hex string shows from
    // its start. Its event filter also takes clicks.
    hex->setReadOnly(true);
    hex->setText(it.curveHex);
    hex->setCursorPosition(0);
    hex->hide();
    PageItems.setValue(it.index, hex);
    handlersPending.push_back({hex, ItemEventFilter::Focus | ItemEventFilter::Click});
  } else if (it.mode == kModeTrack5 || it.mode == kModeTrack6) {
    auto* bar = new TrackBar(parent);
    bar->setObjectName("eItem" + it.suffix);
    SetTag(bar, it.index);
    bar->setGeometry(x0 + 170, WidgetY(r), 150, kWidgetHeight);
    bar->setLimits(it.trackMin, it.trackMax, it.trackStep);
    bar->setDoubleValue(it.trackValue);
    auto* value = new QLabel(parent);
    value->setObjectName("leItem" + it.suffix);
    SetTag(value, it.index);
    value->setGeometry(x0 + 320, WidgetY(r), 50, kWidgetHeight);
    value->setAlignment(Qt::AlignCenter);
    // The label shows the bar's value with no decimals; for example, 1500.0 shows as "1500".
    value->setText(QString::number(bar->doubleValue(), 'f', 0));
    PageItems.setValue(it.index, bar);
    PageItems.setValueLabel(it.index, value);
    handlersPending.push_back({bar, ItemEventFilter::Focus | ItemEventFilter::WheelWhenFocused});
  } else if (it.mode == kModeReadout) {
    auto* box = new QLineEdit(parent);
    box->setObjectName("eItem" + it.suffix);
    SetTag(box, it.index);
    box->setGeometry(x0 + 170, WidgetY(r), 200, kWidgetHeight);
    // Read-out boxes start empty; FillAddonReadouts writes them for add-on items.
    box->setReadOnly(true);
    PageItems.setValue(it.index, box);
    handlersPending.push_back({box, ItemEventFilter::Focus});
  }
}

void TfrmInterface::ConnectItemHandlers(const PendingHandlers& handlersPending) {
  // Handlers come last, so no handler runs while the pages are being made.
  // Any change of a value takes away the mark of a kept device value.
  for (const auto& [w, events] : handlersPending) {
    // The wheel gives no focus: a page scrolled over a widget leaves it be.
    if (events & ItemEventFilter::WheelWhenFocused) w->setFocusPolicy(Qt::StrongFocus);
    // Combos and track bars clear the kept mark and call itemChange. Spin boxes and the name edit
    // only clear the mark. Other line edits, such as the curve and read-out boxes, get only the
    // event filter. The spin box and name edit connections use the widget itself as context, so
    // they end when that widget is deleted.
    if (auto* cb = qobject_cast<QComboBox*>(w)) {
      connect(cb, &QComboBox::currentIndexChanged, this, [this, cb] {
        ClearKept(cb);
        itemChange(cb);
      });
    } else if (auto* bar = qobject_cast<TrackBar*>(w)) {
      connect(bar, &QSlider::valueChanged, this, [this, bar] {
        ClearKept(bar);
        itemChange(bar);
      });
    } else if (auto* spin = qobject_cast<QDoubleSpinBox*>(w)) {
      connect(spin, &QDoubleSpinBox::valueChanged, spin, [spin] { ClearKept(spin); });
    } else if (auto* name = qobject_cast<QLineEdit*>(w);
               name && name->objectName() == QLatin1String("eName")) {
      connect(name, &QLineEdit::textEdited, name, [name] { ClearKept(name); });
    }
    ItemEventFilter::attach(w, this, events);
  }
}

// Warnings are compared by their full text, which includes the controller name. Nothing in this
// file clears ProfileWarnings, so each text is logged once.
void TfrmInterface::WarnProfileOnce(const QString& reason) {
  const QString text = QStringLiteral("Profile %1: %2").arg(Session.ControllerName, reason);
  if (ProfileWarnings.contains(text)) return;
  ProfileWarnings.append(text);
  qWarning("%s", qUtf8Printable(text));
}

void TfrmInterface::MarkUnstorableItems() {
  // Only a device's layout says what its block can hold.
  if (!Session.DeviceIdentified || Session.ControllerName.isEmpty()) return;
  const DeviceFamily family = FamilyOf(Session.ControllerName, Session.HardwareVersion);
  // A tip from the language file wins; the English text is used only when none is found.
  QString tip = LangIni ? LangIni->readString("common", LangKey("not_stored"), QString()) : QString();
  if (tip.isEmpty())
    tip = QStringLiteral("This device's settings have no place for this value; it is not written.");
  for (const StorageProblem& p :
       FindStorageProblems(family, Session.Layout, Session.ControllerName, Session.Profile)) {
    QWidget* combo = PageItems.combo(p.item);
    QWidget* value = PageItems.value(p.item);
    // Items not on any page have nothing to disable and nothing to say.
    if (!combo && !value) continue;
    WarnProfileOnce(DescribeStorageProblem(p));
    // Only a problem that concerns the whole item also marks the option combo; the value widget is
    // marked in every case.
    if (p.wholeItem()) MarkNotStored(combo, tip);
    MarkNotStored(value, tip);
  }
}

void TfrmInterface::ShowOfferedPages() {
  NavigationState s;
  s.kind = Session.DeviceMode;
  s.demo = Demo1 && Demo1->isChecked();
  s.identified = Session.DeviceIdentified;
  s.controller = Session.ControllerName;
  s.tabCount = Session.Profile.tabCount;
  const OfferedPages o = ChooseOfferedPages(s);

  // Null items are skipped. An item already in its target list is left where it stands; the
  // ordering pass below puts ListBox1 in order.
  auto place = [this](NavItem* item, bool offered) {
    if (!item) return;
    NavListBox* target = offered ? ListBox1 : ListBox2;
    if (item->list() != target) target->addItem(item);
  };
  NavItem* params[] = {ListBoxItem2, ListBoxItem3, ListBoxItem4, ListBoxItem5, ListBoxItem6, ListBoxItem7};
  for (int k = 0; k < 6; ++k) place(params[k], o.parameterPages[static_cast<size_t>(k)]);
  place(ListBoxItem8, o.firmware);
  place(ListBoxItem9, o.recorder);
  place(ListBoxItem10, o.calculator);
  place(ListBoxItem11, o.channel);
  // The stated order, whatever order the items came in: the about page,
  // the offered parameter pages, the firmware or channel page, then the
  // recorder or calculator. (Moving them one by one to the page count + 1 and
  // + 2 scatters them when pages were added in front of a kept item.)
  std::vector<NavItem*> order;
  for (NavItem* item : {ListBoxItem1, ListBoxItem2, ListBoxItem3, ListBoxItem4, ListBoxItem5, ListBoxItem6,
                        ListBoxItem7, ListBoxItem8, ListBoxItem11, ListBoxItem9, ListBoxItem10})
    if (item && item->list() == ListBox1) order.push_back(item);
  // The list is walked front to back, and each item not yet at its position k is inserted there,
  // so ListBox1 ends up starting with the items in the stated order.
  for (int k = 0; k < static_cast<int>(order.size()); ++k)
    if (ListBox1->indexOf(order[static_cast<size_t>(k)]) != k)
      ListBox1->insertItem(k, order[static_cast<size_t>(k)]);
}

void TfrmInterface::FillAddonReadouts() {
  // Only add-on mode 1 has read-outs. They are the four items that start at addonIndex.
  if (Session.Profile.addonMode != 1) return;
  const bool chinese = ChineseChosen();
  std::array<ReadoutUnits, 4> units;
  std::array<QLineEdit*, 4> boxes{};
  for (int k = 0; k < 4; ++k) {
    // Only line-edit value widgets count as read-outs; any other widget, or no widget, leaves that
    // box null and its units at their defaults.
    boxes[static_cast<size_t>(k)] = qobject_cast<QLineEdit*>(PageItems.value(Session.Profile.addonIndex + k));
    if (!boxes[static_cast<size_t>(k)]) continue;
    const int tag = boxes[static_cast<size_t>(k)]->property("Tag").toInt();
    // A tag outside the profile's item range leaves that box's units at their defaults.
    if (tag < 0 || tag >= kMaxItems) continue;
    const ITEM& it = Session.Profile.items[tag];
    units[static_cast<size_t>(k)] =
        chinese ? ReadoutUnits{it.cunit, it.cunit1, it.cunit2} : ReadoutUnits{it.eunit, it.eunit1, it.eunit2};
  }
  std::array<bool, 4> present{};
  for (size_t k = 0; k < 4; ++k) present[k] = boxes[k] != nullptr;
  // The presence flags tell which boxes exist. A box is written only when it exists and a text
  // came back for it.
  const auto texts = AddonReadoutTexts(Session.StatusBlock, Demo1 && Demo1->isChecked(), units, present);
  for (size_t k = 0; k < 4; ++k)
    if (boxes[k] && texts[k]) boxes[k]->setText(*texts[k]);
}
