#pragma once

// Registers the forms of the plan views' choosers and progress windows; the shell calls it at
// start-up, tests before they open one.
void RegisterPlanDialogForms();
