#pragma once

// The texts a planner reads in a window (titles, labels, buttons, actions, tabs, tooltips,
// headers, menus), collected from the real widgets, and the check that none of them is a
// dictionary key left untranslated.

#include "KLV/Translate.h"
#include "ShippedDictionaries.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QTextDocumentFragment>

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
};

class ShownTexts
{
  public:
    void Add(const std::string& where, const QString& text)
    {
        const QString plain =
            Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
        if (plain.trimmed().isEmpty() || !m_seen.insert({where, plain.toStdString()}).second)
            return;
        m_texts.push_back({where, plain.toStdString()});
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

    void AddWidget(const std::string& where, const QWidget* widget)
    {
        Add(where + " tooltip", widget->toolTip());
        if (auto* label = qobject_cast<const QLabel*>(widget))
            Add(where + " label", label->text());
        if (auto* button = qobject_cast<const QAbstractButton*>(widget))
            Add(where + " button", button->text());
        if (auto* box = qobject_cast<const QGroupBox*>(widget))
            Add(where + " group", box->title());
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
    std::set<std::pair<std::string, std::string>> m_seen; // a window read again adds nothing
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

} // namespace trv::test
