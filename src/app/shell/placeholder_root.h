#pragma once

#include <QWidget>

namespace quendral {

// The first screen until the application's real root takes over.
class PlaceholderRoot : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderRoot(QWidget *parent = nullptr);
};

} // namespace quendral
