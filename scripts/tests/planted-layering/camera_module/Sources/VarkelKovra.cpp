// A system library reaching a window toolkit: must be refused.
#include <QWidget>
