// PreferencesPage: the interface of the Preferences pages (its signal is made by moc).
#include "gui/preferences/preferences_page.h"
