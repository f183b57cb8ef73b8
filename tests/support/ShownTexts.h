#pragma once

// The texts a planner reads in a window (titles, labels, buttons, actions, tabs, tooltips,
// headers, menus), collected from the real widgets, and the check that none of them is a
// dictionary key left untranslated.

#include "KLV/Translate.h"
#include "ShippedDictionaries.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTextDocumentFragment>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace trv::test {

struct TShownText
{
    std::string where; // the window and the kind of text, for the failure message
    std::string text;
    int cutPixels = 0; // its control is so much too narrow (or low) for it: the planner reads part
};

// How many pixels `widget`, placed or laid out, is too narrow (a wrapped label: too low) for
// `text`, blanks at its ends left out: the style's place for the text against the text; 0 when
// it shows whole.
inline int CaptionCut(const QWidget* widget, const QString& text)
{
    if (!widget->testAttribute(Qt::WA_Resized))
        return 0;
    QString shown = text.trimmed();
    shown.replace("&&", QString(QChar(1))).remove('&').replace(QChar(1), '&');
    const int textWidth = widget->fontMetrics().horizontalAdvance(shown);
    if (auto* label = qobject_cast<const QLabel*>(widget)) {
        if (label->wordWrap())
            return std::max(0, label->heightForWidth(label->width()) - label->height());
        return std::max(0, textWidth - (label->contentsRect().width() - 2 * label->margin()));
    }
    // The program's caption button draws its text wrapped over its whole face.
    if (widget->inherits("CControlView")) {
        const QRect face(QPoint(0, 0), QSize(widget->width(), 1 << 20));
        const int height =
            widget->fontMetrics().boundingRect(face, Qt::TextWordWrap, shown).height();
        return std::max(0, height - widget->height());
    }
    QStyle::SubElement place;
    if (qobject_cast<const QCheckBox*>(widget))
        place = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton*>(widget))
        place = QStyle::SE_RadioButtonContents;
    else if (qobject_cast<const QPushButton*>(widget))
        place = QStyle::SE_PushButtonContents;
    else if (qobject_cast<const QGroupBox*>(widget))
        return std::max(0, textWidth - widget->width());
    else
        return 0;
    QStyleOptionButton option;
    option.initFrom(widget);
    option.text = shown;
    const auto* button = static_cast<const QAbstractButton*>(widget);
    int iconWidth = 0;
    if (!button->icon().isNull()) {
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        iconWidth = button->iconSize().width() + 4;
    }
    const int room = widget->style()->subElementRect(place, &option, widget).width();
    return std::max(0, textWidth + iconWidth - room);
}

class ShownTexts
{
  public:
    void Add(const std::string& where, const QString& text, int cutPixels = 0)
    {
        const QString plain =
            Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
        if (plain.trimmed().isEmpty())
            return;
        const auto [seen, added] = m_seen.try_emplace({where, plain.toStdString()}, m_texts.size());
        if (added)
            m_texts.push_back({where, plain.toStdString(), cutPixels});
        else
            m_texts[seen->second].cutPixels = std::max(m_texts[seen->second].cutPixels, cutPixels);
    }

    void AddAction(const std::string& where, const QAction* action)
    {
        if (action->isSeparator() || !action->isVisible())
            return;
        Add(where + " action", action->text());
        Add(where + " tooltip", action->toolTip());
        Add(where + " status tip", action->statusTip());
        if (const QMenu* menu = action->menu())
            AddMenu(where, menu);
    }

    // A menu as it opens: its title and every item, submenus included.
    void AddMenu(const std::string& where, const QMenu* menu)
    {
        Add(where + " menu", menu->title());
        for (const QAction* action : menu->actions())
            AddAction(where, action);
    }

    // What the window shows now: its title and every control a planner can see in it. A file or
    // print dialog of the toolkit shows only its title as ours.
    void AddWindow(const QWidget* window)
    {
        const std::string name = Name(window);
        Add(name + " title", window->windowTitle());
        if (qobject_cast<const QFileDialog*>(window) != nullptr ||
            window->inherits("QAbstractPrintDialog"))
            return;
        AddWidget(name, window);
        for (const QWidget* widget : window->findChildren<QWidget*>())
            if (widget->isVisibleTo(window) && !IsOtherWindow(widget))
                AddWidget(name, widget);
    }

    const std::vector<TShownText>& Texts() const { return m_texts; }

  private:
    static std::string Name(const QWidget* window)
    {
        const QString name = window->objectName();
        return (name.isEmpty() ? QString(window->metaObject()->className()) : name).toStdString();
    }

    // Popups and dialogs of the window are collected when they open.
    static bool IsOtherWindow(const QWidget* widget)
    {
        return widget->isWindow() && qobject_cast<const QDockWidget*>(widget) == nullptr;
    }

    // Captions are measured in dialogs only: the main window's panes and bars take their
    // widths from the screen's.
    void AddWidget(const std::string& where, const QWidget* widget)
    {
        const bool measured = qobject_cast<const QDialog*>(widget->window()) != nullptr;
        const auto cut = [measured, widget](const QString& text) {
            return measured ? CaptionCut(widget, text) : 0;
        };
        Add(where + " tooltip", widget->toolTip());
        if (auto* label = qobject_cast<const QLabel*>(widget))
            Add(where + " label", label->text(), cut(label->text()));
        if (auto* button = qobject_cast<const QAbstractButton*>(widget))
            Add(where + " button", button->text(), cut(button->text()));
        if (auto* box = qobject_cast<const QGroupBox*>(widget))
            Add(where + " group", box->title(), cut(box->title()));
        if (auto* dock = qobject_cast<const QDockWidget*>(widget))
            Add(where + " pane", dock->windowTitle());
        if (auto* tabs = qobject_cast<const QTabBar*>(widget))
            for (int tab = 0; tab < tabs->count(); ++tab)
                if (tabs->isTabVisible(tab)) {
                    Add(where + " tab", tabs->tabText(tab));
                    Add(where + " tab tooltip", tabs->tabToolTip(tab));
                }
        if (auto* combo = qobject_cast<const QComboBox*>(widget); combo && !combo->isEditable())
            for (int item = 0; item < combo->count(); ++item)
                Add(where + " choice", combo->itemText(item));
        if (auto* header = qobject_cast<const QHeaderView*>(widget); header && header->model())
            for (int section = 0; section < header->count(); ++section)
                if (!header->isSectionHidden(section))
                    Add(where + " header",
                        header->model()->headerData(section, header->orientation()).toString());
        for (const QAction* action : widget->actions())
            AddAction(where, action);
    }

    std::vector<TShownText> m_texts;
    // A window read again adds nothing: its texts by where and text, their place in m_texts.
    std::map<std::pair<std::string, std::string>, std::size_t> m_seen;
};

// Spanish words that must not show in the English program.
inline const std::set<std::string>& SpanishWords()
{
    static const std::set<std::string> words = {
        "abrir",      "aceptar",       "buscar",   "calculando", "cancelar",       "distancias",
        "documentos", "fecha",         "guarda",   "guardar",    "localizaciones", "nuevo",
        "pedidos",    "planificación", "progreso", "recientes",  "recursos",       "salir",
        "vehículo",   "vehículos",     "viaje",    "viajes"};
    return words;
}

// The texts that show a dictionary key instead of its translation in the loaded language:
// a text that is a key whose translation reads otherwise, a word written as an identifier
// ("MenuSaveAs", "PanelView_Map"), and in the English program a Spanish word.
inline std::vector<std::string> UntranslatedTexts(const std::vector<TShownText>& texts,
                                                  bool english)
{
    // A file name such as "test_app_windows" is no key: a key's words start with capitals.
    static const std::regex identifier(
        "[A-Za-z0-9]*[a-z][A-Z][A-Za-z0-9]*|[A-Za-z0-9_]*[A-Z][A-Za-z0-9]*_[A-Za-z0-9_]+");
    const std::set<std::string> keys = ShippedDictionaryKeys();
    std::vector<std::string> found;
    auto report = [&found](const TShownText& shown, const char* why) {
        found.push_back(shown.where + ": \"" + shown.text + "\" (" + why + ")");
    };
    for (const TShownText& shown : texts) {
        // "Others..." is the translation of "Others": a key whose translation says the same.
        const std::string core = DictionaryKeyCore(shown.text);
        if (keys.count(core) && DictionaryKeyCore(::Translate(core)) != core) {
            report(shown, "a key");
            continue;
        }
        for (const std::string& word : Words(shown.text)) {
            if (std::regex_match(word, identifier)) {
                report(shown, "an identifier");
                break;
            }
            if (english && SpanishWords().count(LowerAscii(word))) {
                report(shown, "Spanish");
                break;
            }
        }
    }
    return found;
}

// The texts whose control shows only part of them.
inline std::vector<std::string> CutTexts(const std::vector<TShownText>& texts)
{
    std::vector<std::string> cut;
    for (const TShownText& shown : texts)
        if (shown.cutPixels > 0)
            cut.push_back(shown.where + ": \"" + shown.text + "\" (" +
                          std::to_string(shown.cutPixels) + " px short)");
    return cut;
}

} // namespace trv::test
