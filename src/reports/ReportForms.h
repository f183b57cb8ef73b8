#pragma once

// Registers the forms of the report windows; the shell calls it at start-up.
void RegisterReportForms();
