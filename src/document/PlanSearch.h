#pragma once

#include <string>

class InfoPanelSearch;

// The search of the search window: a text looked for in one field of the plan's orders
// (services) or of its lorry-driver pairs (resources), stepping forwards and backwards from the
// last hit. It reads the program-wide lists on the GUI thread, the only one that changes them,
// and so takes no engine lock. Qt-free: the window shows its messages and hits.
class CPlanSearch
{
  public:
    enum class TMode
    {
        services = 0,
        resources = 1,
    };

    // What a step ended with, besides a hit.
    enum class TReport
    {
        none,       // a hit
        notFound,   // nothing from the first element on: "SomethingNotFound"
        endReached, // nothing past the last hit: "SomethingPlusNotFound"
    };

    struct TStep
    {
        int hit = -1;
        TReport report = TReport::none;
    };

    // Fields per mode; the resources mode has three.
    static constexpr int kFieldCount = 4;
    static int FieldCount(TMode mode) { return mode == TMode::services ? 4 : 3; }
    // The dictionary key of a field's caption.
    static const char* FieldCaption(TMode mode, int field);
    // The dictionary key of the entity word of the not-found messages.
    static const char* EntityKey(TMode mode);

    TMode Mode() const { return m_mode; }
    int Field() const { return m_field; }
    const std::string& Text() const { return m_text; }
    int Start() const { return m_start; }
    int LastHit() const { return m_lastHit; }

    // A new mode searches its first field from the first element.
    void SetMode(TMode mode);
    // Another field starts again from the first element.
    void SetField(int field);
    // A changed text starts from the first element unless a hit is kept: the next forward step
    // goes on after it. The same text changes nothing.
    void SetText(const std::string& text);
    // Back to the first element, no hit kept (the wrap after "SomethingPlusNotFound").
    void Restart();

    // From after the last hit (or the start) towards the end.
    TStep Next();
    // From before the last hit (or the start) towards the first element; a miss returns to the
    // first element.
    TStep Previous();

  private:
    int Find(int start, bool backwards) const;
    int FindOrder(int start, bool backwards) const;
    int FindPair(int start, bool backwards) const;

    TMode m_mode = TMode::services;
    int m_field = 0;
    std::string m_text;
    int m_start = 0;
    int m_lastHit = -1;
};

// Shows a hit in the info panel: selects the pair (resources) or finds the order (services),
// refills, then clears the flags the hit does not keep. `followTicked` is the window's
// "FollowOrder" box; `forward` whether the step went forwards.
void ShowSearchHit(InfoPanelSearch& panel, CPlanSearch::TMode mode, int hit, bool forward,
                   bool followTicked);
// The window closes: the panel stops following and keeps no searched pair.
void EndPanelSearch(InfoPanelSearch& panel);
