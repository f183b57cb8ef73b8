#pragma once

// The forms of the starting dialog, the wizard and its welcome page, the data-set chooser and
// the start-up password.
void RegisterStartDialogForms();
