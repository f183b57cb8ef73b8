#pragma once

// Registers the forms of the controls library's own dialogs (the definition's question and the
// output condition base); the shell calls it at start-up.
void RegisterControlsForms();
