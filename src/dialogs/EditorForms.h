#pragma once

// Registers the forms of the entity editors' windows; the shell calls it at start-up.
void RegisterEditorForms();
