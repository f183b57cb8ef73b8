/*
 * Builds a ribbon from a TRibbonDefinition and keeps its commands' look up to date. Load must come
 * first, as it creates the widgets; MakeAction makes the action behind a command, stores its id
 * and caption key as properties and lists it in m_actions. Later calls find actions there by id,
 * so a command shown in several places changes in all of them. A click passes the id to m_sink.
 * The list does not own its actions, so code that destroys one must take it out first.
 */
#include "app/RibbonBar.h"

#include "KLV/Translate.h"
#include "document/DocumentCommands.h"

#include <QAction>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr const char* kCommandId = "commandId";
constexpr const char* kCaptionKey = "captionKey";
// Items whose text is not a dictionary key: translating keeps it.
constexpr const char* kLiteralText = "literalText";

QString Text(std::string_view key)
{
    return QString::fromStdString(::Translate(key));
}

unsigned CommandOf(const QAction* action)
{
    return action->property(kCommandId).toUInt();
}

// The built-in image of an index: a plain tile of its own colour, so images can be told apart.
QIcon BuiltInImage(int index)
{
    QIcon icon;
    for (int size : {16, 32}) {
        QPixmap pixmap(size, size);
        // Neighbouring indices lie 47 degrees apart on the colour circle: index 1 gives hue 47,
        // index 8 gives 376 % 360 = 16. As 47 and 360 share no factor, a hue comes back only after
        // 360 indices.
        pixmap.fill(QColor::fromHsv((index * 47) % 360, 120, 220));
        QPainter painter(&pixmap);
        painter.setPen(QColor(120, 80, 20));
        painter.drawRect(0, 0, size - 1, size - 1);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// An envelope: no standard icon says "send by e-mail".
QIcon EnvelopeIcon()
{
    QIcon icon;
    for (int size : {16, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(90, 60, 20), size / 16.0));
        painter.setBrush(QColor(255, 247, 221));
        // Measured in shares of the size, so both drawings look alike: at 32 the body starts 2.56
        // from the left and is 26.88 wide.
        const QRectF body(size * 0.08, size * 0.22, size * 0.84, size * 0.56);
        painter.drawRect(body);
        painter.drawPolyline(QPolygonF{body.topLeft(), body.center(), body.topRight()});
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// The quick access buttons show icons only: their texts are the tooltips' titles.
QIcon QuickAccessIcon(const QStyle& style, unsigned id)
{
    switch (id) {
    case 57600:
        return style.standardIcon(QStyle::SP_FileIcon);
    case 57601:
        return style.standardIcon(QStyle::SP_DialogOpenButton);
    case 57603:
        return style.standardIcon(QStyle::SP_DialogSaveButton);
    default:
        return EnvelopeIcon();
    }
}

} // namespace

CRibbonBar::CRibbonBar(QWidget* parent) : QWidget(parent)
{
    setObjectName("59398");
}

QAction* CRibbonBar::MakeAction(const TRibbonElement& element, QWidget* owner)
{
    auto* action = new QAction(owner);
    action->setProperty(kCommandId, element.id);
    action->setProperty(kCaptionKey, QString::fromUtf8(element.key.data(), element.key.size()));
    action->setCheckable(element.kind == TRibbonElementKind::checkBox);
    // Copied for the click handler, as callers also pass elements built on the spot, which are
    // gone by the time of a click. The sink is looked at only then, so it may be set after Load.
    const unsigned id = element.id;
    connect(action, &QAction::triggered, this, [this, id] {
        if (m_sink)
            m_sink(id);
    });
    if (!element.subItems.empty()) {
        auto* menu = new QMenu(owner);
        // Sub-items go through this same method, so they land in m_actions too, ahead of their
        // parent.
        for (const TRibbonSubItem& sub : element.subItems)
            menu->addAction(MakeAction({TRibbonElementKind::button, sub.id, sub.key}, menu));
        action->setMenu(menu);
    }
    SetButtonImage(action);
    m_actions.push_back(action);
    return action;
}

void CRibbonBar::SetButtonImage(QAction* action)
{
    for (const TProfileImage& image : ProfileImages())
        if (image.commandId == CommandOf(action))
            action->setIcon(Image(image.image));
}

void CRibbonBar::AddPanel(QWidget* page, const TRibbonPanel& definition)
{
    auto* box = new QGroupBox(page);
    box->setProperty(kCaptionKey, QString::fromUtf8(definition.key.data(), definition.key.size()));
    auto* row = new QHBoxLayout(box);
    TPanel panel{box, {}};
    for (const TRibbonElement& element : definition.elements) {
        if (element.kind == TRibbonElementKind::separator) {
            auto* line = new QLabel(box);
            line->setFrameShape(QFrame::VLine);
            row->addWidget(line);
            // The null action marks a separator; RemoveRibbonButton recognises it by this.
            panel.items.emplace_back(line, nullptr);
            continue;
        }
        auto* button = new QToolButton(box);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        // The group box owns the action, not the button, so deleting the button leaves the action
        // alive.
        button->setDefaultAction(MakeAction(element, box));
        // The button still runs its own command; only its arrow opens the menu.
        if (!element.subItems.empty())
            button->setPopupMode(QToolButton::MenuButtonPopup);
        row->addWidget(button);
        panel.items.emplace_back(button, button->defaultAction());
    }
    // The page must have its layout before this call; Load gives it one.
    page->layout()->addWidget(box);
    m_panels.push_back(std::move(panel));
}

void CRibbonBar::Load(const TRibbonDefinition& definition)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    // Application button with its menu, then the quick access buttons.
    auto* top = new QHBoxLayout;
    m_applicationButton = new QToolButton(this);
    m_applicationButton->setObjectName("ApplicationButton");
    m_applicationButton->setProperty(
        kCaptionKey, QString::fromUtf8(definition.mainKey.data(), definition.mainKey.size()));
    m_applicationButton->setPopupMode(QToolButton::InstantPopup);
    m_applicationMenu = new QMenu(m_applicationButton);
    for (const TRibbonElement& element : definition.applicationMenu)
        m_applicationMenu->addAction(MakeAction(element, m_applicationMenu));
    m_recentFiles = m_applicationMenu->addMenu(QString());
    m_recentFiles->setObjectName("RecentFiles");
    // The key sits on the menu's own action, which is not in m_actions, so Translate sets this
    // title separately.
    m_recentFiles->menuAction()->setProperty(
        kCaptionKey,
        QString::fromUtf8(definition.recentFilesLabel.data(), definition.recentFilesLabel.size()));
    m_recentFiles->setMinimumWidth(definition.recentFilesWidth);
    m_applicationMenu->addSeparator();
    m_applicationMenu->addAction(MakeAction(definition.exitButton, m_applicationMenu));
    m_applicationButton->setMenu(m_applicationMenu);
    top->addWidget(m_applicationButton);
    for (unsigned id : definition.quickAccess) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString("QuickAccess%1").arg(id));
        button->setDefaultAction(MakeAction({TRibbonElementKind::button, id, {}}, button));
        // Comes after MakeAction, whose SetButtonImage may already have put a profile image on the
        // action.
        button->defaultAction()->setIcon(QuickAccessIcon(*button->style(), id));
        top->addWidget(button);
    }
    top->addStretch();
    column->addLayout(top);

    m_tabs = new QTabWidget(this);
    auto* about = new QToolButton(m_tabs);
    about->setDefaultAction(MakeAction(definition.tabRowElement, about));
    m_tabs->setCornerWidget(about, Qt::TopRightCorner);
    for (const TRibbonCategory& category : definition.categories) {
        auto* page = new QWidget(m_tabs);
        auto* row = new QHBoxLayout(page);
        for (const TRibbonPanel& panel : category.panels)
            AddPanel(page, panel);
        row->addStretch();
        // A narrow window scrolls the panels instead of squeezing their buttons away.
        auto* scroll = new QScrollArea(m_tabs);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(page);
        // Tabs and m_categories grow together, so an index into one is valid for the other; the
        // methods that show, hide, pick and translate categories rely on it.
        m_tabs->addTab(scroll, QString());
        m_categories.emplace_back(std::string(category.key), category.contextId);
        if (category.contextId != 0)
            m_tabs->setTabVisible(m_tabs->count() - 1, false);
    }
    column->addWidget(m_tabs);
    Translate();
}

std::vector<QAction*> CRibbonBar::Actions() const
{
    return m_actions;
}

std::vector<QAction*> CRibbonBar::ActionsOf(unsigned id) const
{
    std::vector<QAction*> found;
    for (QAction* action : m_actions)
        if (CommandOf(action) == id)
            found.push_back(action);
    return found;
}

void CRibbonBar::ApplyCommandUi(unsigned id, const TCommandUi& ui)
{
    for (QAction* action : ActionsOf(id)) {
        action->setEnabled(ui.enabled);
        // A button ticked while its window shows is drawn pressed from then on.
        if (ui.checked && !action->isCheckable())
            action->setCheckable(true);
        // Asked again after the change above, so a button once made checkable is also unticked
        // when ui.checked is false.
        if (action->isCheckable())
            action->setChecked(ui.checked);
        // An empty text leaves the caption alone. A text set here lasts until the next Translate,
        // which writes the caption again except on literal items.
        if (!ui.text.empty())
            action->setText(QString::fromStdString(ui.text));
    }
}

void CRibbonBar::RemoveRibbonButton(unsigned id)
{
    for (TPanel& panel : m_panels) {
        auto& items = panel.items;
        // The index moves on only when nothing was erased, as the next item slides into the freed
        // place. A separator right after the button goes with it: removing A from A, separator, B
        // leaves just B.
        for (std::size_t index = 0; index < items.size();) {
            QAction* action = items[index].second;
            if (action == nullptr || CommandOf(action) != id) {
                ++index;
                continue;
            }
            const bool separatorAfter =
                index + 1 < items.size() && items[index + 1].second == nullptr;
            const std::size_t count = separatorAfter ? 2 : 1;
            for (std::size_t gone = index; gone < index + count; ++gone) {
                // The action lives on with its group box but leaves the list, so that ActionsOf
                // and Translate no longer reach it.
                if (QAction* removed = items[gone].second)
                    m_actions.erase(std::remove(m_actions.begin(), m_actions.end(), removed),
                                    m_actions.end());
                delete items[gone].first;
            }
            items.erase(items.begin() + static_cast<std::ptrdiff_t>(index),
                        items.begin() + static_cast<std::ptrdiff_t>(index + count));
        }
    }
}

void CRibbonBar::SetButtonMenu(unsigned id,
                               const std::vector<std::pair<unsigned, std::string>>& items)
{
    // ActionsOf returns a list of its own, so m_actions can shrink and grow inside this loop.
    for (QAction* button : ActionsOf(id)) {
        if (QMenu* previous = button->menu()) {
            // The old items leave the list before their menu is deleted; otherwise m_actions would
            // keep pointers to destroyed actions.
            for (QAction* item : previous->actions())
                m_actions.erase(std::remove(m_actions.begin(), m_actions.end(), item),
                                m_actions.end());
            button->setMenu(static_cast<QMenu*>(nullptr));
            // Deleted once control is back in the event loop, so a call started from one of the
            // old menu's items does not destroy that item while it is still in use.
            previous->deleteLater();
        }
        auto* menu = new QMenu(this);
        for (const auto& [itemId, text] : items) {
            if (itemId == 0) {
                menu->addSeparator();
                continue;
            }
            QAction* item = MakeAction({TRibbonElementKind::button, itemId, {}}, menu);
            // Without this mark Translate would find an empty key and put the command's prompt in
            // place of the text.
            item->setProperty(kLiteralText, true);
            item->setText(QString::fromStdString(text));
            menu->addAction(item);
        }
        button->setMenu(menu);
        // Buttons showing this action now open the menu on a click instead of running the command.
        for (QToolButton* tool : findChildren<QToolButton*>())
            if (tool->defaultAction() == button)
                tool->setPopupMode(QToolButton::InstantPopup);
    }
}

bool CRibbonBar::ActivateCategory(std::string_view key)
{
    // A hidden context category is passed over. If no visible category has the key, the current
    // tab stays and the answer is false.
    for (std::size_t index = 0; index < m_categories.size(); ++index)
        if (m_categories[index].first == key && m_tabs->isTabVisible(static_cast<int>(index))) {
            m_tabs->setCurrentIndex(static_cast<int>(index));
            return true;
        }
    return false;
}

void CRibbonBar::ShowContextCategory(unsigned contextId, bool show)
{
    // Categories that share a context change together. Ordinary categories carry 0, so passing 0
    // would switch all of those.
    for (std::size_t index = 0; index < m_categories.size(); ++index)
        if (m_categories[index].second == contextId)
            m_tabs->setTabVisible(static_cast<int>(index), show);
}

bool CRibbonBar::IsContextCategoryShown(unsigned contextId) const
{
    for (std::size_t index = 0; index < m_categories.size(); ++index)
        if (m_categories[index].second == contextId &&
            m_tabs->isTabVisible(static_cast<int>(index)))
            return true;
    return false;
}

void CRibbonBar::Translate()
{
    auto keyOf = [](const QObject* object) {
        return object->property(kCaptionKey).toString().toStdString();
    };
    m_applicationButton->setText(Text(keyOf(m_applicationButton)));
    m_recentFiles->setTitle(Text(keyOf(m_recentFiles->menuAction())));
    for (std::size_t index = 0; index < m_categories.size(); ++index)
        m_tabs->setTabText(static_cast<int>(index), Text(m_categories[index].first));
    for (const TPanel& panel : m_panels)
        if (auto* box = qobject_cast<QGroupBox*>(panel.box))
            box->setTitle(Text(keyOf(box)));
    for (QAction* action : m_actions) {
        if (action->property(kLiteralText).toBool())
            continue;
        const std::string key = keyOf(action);
        const unsigned id = CommandOf(action);
        // Quick access buttons have no caption of their own: their command's prompt.
        action->setText(key.empty() ? QString::fromStdString(TranslateResourcePrompt(id))
                                    : Text(key));
        std::string tip;
        if (TranslateToolTip(id, tip))
            action->setToolTip(QString::fromStdString(tip));
        action->setStatusTip(QString::fromStdString(TranslateResourcePrompt(id)));
    }
}

QIcon CRibbonBar::Image(int index) const
{
    const auto replaced = m_images.find(index);
    return replaced != m_images.end() ? replaced->second : BuiltInImage(index);
}

void CRibbonBar::ReplaceProfileImages(const std::string& folder,
                                      const std::map<std::string, std::string>& iconByProfileKey)
{
    for (const TProfileImage& image : ProfileImages()) {
        const auto named = iconByProfileKey.find(std::string(image.profileKey));
        if (named == iconByProfileKey.end() || named->second.empty())
            continue;
        // Folder /data with icon a.png gives /data/Res/a.png. An empty folder gets no slash, as
        // that would turn the relative Res/a.png into an absolute path.
        const std::string separator = folder.empty() || folder.back() == '/' ? "" : "/";
        const QString path = QString::fromStdString(folder + separator + "Res/" + named->second);
        const QPixmap source(path);
        // A file that cannot be loaded leaves the image as it was.
        if (source.isNull())
            continue;
        QIcon icon;
        // Both sizes keep the proportions: a source of 64 by 32 becomes 32 by 16 here and 16 by 8
        // below.
        icon.addPixmap(source.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        icon.addPixmap(source.scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        m_images[image.image] = icon;
    }
    // Actions hold icons of their own, so the new images show only once they are set again.
    for (QAction* action : m_actions)
        SetButtonImage(action);
}
