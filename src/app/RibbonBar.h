#pragma once

#include "app/RibbonTable.h"

#include <QIcon>
#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QTabWidget;
class QToolButton;
struct TCommandUi;

// The ribbon: a tabbed tool bar built from the ribbon's table, one page a category, one group
// a panel, one QAction an element. Every action carries its command id in "commandId" and its
// dictionary key in "captionKey"; a triggered action hands its id to the command sink once.
// Images are a list of 32 and 16 pixel icons by index; a profile may replace some of them.
class CRibbonBar : public QWidget
{
  public:
    using CommandSink = std::function<void(unsigned id)>;

    explicit CRibbonBar(QWidget* parent = nullptr);

    // Builds the bar from the table; translated with Translate().
    void Load(const TRibbonDefinition& definition);
    void SetCommandSink(CommandSink sink) { m_sink = std::move(sink); }

    // Every action of the bar: application menu, quick access, tab row and categories.
    std::vector<QAction*> Actions() const;
    // The actions of one command id, in every category.
    std::vector<QAction*> ActionsOf(unsigned id) const;
    // Applies a command's state to each of its actions; an empty text keeps the caption.
    void ApplyCommandUi(unsigned id, const TCommandUi& ui);

    // Gives every button of the id a drop-down of items (id 0 a separator) whose texts are
    // shown as they are; the button then opens it when pressed. Their actions reach the sink.
    void SetButtonMenu(unsigned id, const std::vector<std::pair<unsigned, std::string>>& items);
    // Removes every button with the id from its panel, with a separator right after it.
    void RemoveRibbonButton(unsigned id);
    // Selects the category whose untranslated name is `key`; false when none.
    bool ActivateCategory(std::string_view key);
    // Shows or hides the categories of a context set.
    void ShowContextCategory(unsigned contextId, bool show);
    bool IsContextCategoryShown(unsigned contextId) const;

    // Every text again from its dictionary key.
    void Translate();
    // Replaces each image a profile names by the icon file `folder` + "Res/" + name (32 and 16
    // pixels); an empty name or a file that cannot be read keeps the built-in image.
    void ReplaceProfileImages(const std::string& folder,
                              const std::map<std::string, std::string>& iconByProfileKey);
    // The icon shown for image `index`.
    QIcon Image(int index) const;

    QTabWidget* Tabs() const { return m_tabs; }
    QMenu* ApplicationMenu() const { return m_applicationMenu; }
    QMenu* RecentFilesMenu() const { return m_recentFiles; }

  private:
    struct TPanel
    {
        QWidget* box = nullptr;
        // The panel's element widgets in order; a separator is a widget without an action.
        std::vector<std::pair<QWidget*, QAction*>> items;
    };
    QAction* MakeAction(const TRibbonElement& element, QWidget* owner);
    void AddPanel(QWidget* page, const TRibbonPanel& panel);
    void SetButtonImage(QAction* action);

    CommandSink m_sink;
    QTabWidget* m_tabs = nullptr;
    QToolButton* m_applicationButton = nullptr;
    QMenu* m_applicationMenu = nullptr;
    QMenu* m_recentFiles = nullptr;
    std::vector<QAction*> m_actions;
    std::vector<TPanel> m_panels;
    std::vector<std::pair<std::string, unsigned>> m_categories; // key, context id
    std::map<int, QIcon> m_images;
};
