#pragma once

#include <memory>
#include <string>
#include <vector>

class CTrevantorApp;

// The program-wide objects in the order the program needs them: each row of the start-up table
// is built by the context that owns it (the parameters, the model, the fleet, the routing ...),
// the application object among them. Built before InitInstance, destroyed in reverse after
// ExitInstance. Rows whose owner has not landed yet are named placeholders; rows with nothing to
// hold here are skipped with the reason.
class ProgramObjects
{
  public:
    // How a row comes into being.
    enum class RowKind
    {
        Built,       // the first row of its holder: the holder is built here
        PartOf,      // held by a holder built at an earlier row
        Placeholder, // its owner has not landed
        Skipped,     // nothing to hold
    };

    struct Row
    {
        const char* rows;   // "1", "6-10"
        const char* object; // what the row holds
        const char* holder; // the holder that builds it; the owner for placeholders
        RowKind kind;
        const char* reason; // why a skipped row holds nothing
    };

    // Builds every row, logging each in table order.
    ProgramObjects();
    // Destroys the holders in reverse (the application object among them).
    ~ProgramObjects();
    ProgramObjects(const ProgramObjects&) = delete;
    ProgramObjects& operator=(const ProgramObjects&) = delete;

    static const std::vector<Row>& Table();

    CTrevantorApp& App() { return *m_app; }
    // Destroys the holders in reverse of their construction; later calls do nothing.
    void Destroy();
    // Every holder back to its state at start-up through its reset function, the application
    // object made anew (tests start clean).
    void Reset();

    // One line per row as it was built ("1 distance matrices: built by RoutingContext()"), then
    // one per holder as it was destroyed ("~RoutingContext()").
    const std::vector<std::string>& ConstructionLog() const { return m_log; }

  private:
    void Build();

    std::unique_ptr<CTrevantorApp> m_app;
    std::vector<std::string> m_log;
    bool m_destroyed = false;
};
