/*
 * Builds a scrollable start page once out of cards and afterwards only rewrites its changing
 * texts, colours and visibility. The MainDashboard constructor makes the model first, then the
 * sections, and last calls rebuild, which reads the model and writes to the widgets the builders
 * stored in members. From then on the model's changed signal runs rebuild again. Clicks travel the
 * other way: they go out through the callbacks the owner handed in, except on the style pill,
 * which acts on the model.
 */
#include "main_dashboard.h"

#include "ai_engine_port.h"
#include "app_theme.h"
#include "auth_source.h"
#include "main_dashboard_model.h"

#include "services/ai/ai_service.h"

#include <QLabel>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace quendral {

using theme::plainLabel;

namespace {

// The style is bound to the object name because QLabel is itself a QFrame: a plain QFrame rule
// would also give the labels inside the card a background and rounded corners.
QWidget *card(QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("card"));
    frame->setStyleSheet(QStringLiteral("QFrame#card { background: %1; border-radius: 16px; }").arg(theme::surface.name()));
    return frame;
}

// The focus ring takes its 2px out of the padding: 6px by 10px without a border becomes 4px by 8px
// plus 2px on each side, so the text does not move when focus arrives.
QPushButton *textButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    // Without a border the style draws no focus frame: the ring is drawn here instead.
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 6px 10px; font-weight: bold; }"
                                         "QPushButton:focus { border: 2px solid %1; border-radius: 8px; padding: 4px 8px; }")
                              .arg(theme::primary.name()));
    return button;
}

// A card that calls back when clicked anywhere on it.
class TapCard : public QFrame {
public:
    TapCard(std::function<void()> onTap, QWidget *parent) : QFrame(parent), m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("card"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // The border is there without focus too, in the card's own background colour. Focus only
        // recolours it, so the contents keep their place.
        setStyleSheet(QStringLiteral("QFrame#card { background: %1; border: 2px solid %1; border-radius: 16px; }"
                                     "QFrame#card:focus { border-color: %2; }")
                          .arg(theme::surface.name(), theme::primary.name()));
    }

protected:
    // Return, Enter and Space act like a click, so the card also works without a mouse. Other keys
    // go on to the base class, which leaves them to the parent widgets, and so does a key press
    // when there is no callback.
    void keyPressEvent(QKeyEvent *event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) && m_onTap) {
            event->accept();
            m_onTap();
            return;
        }
        QFrame::keyPressEvent(event);
    }
    // The widget that took the press also gets the release, even when the pointer has left it by
    // then. The rectangle test lets a user cancel by dragging off the card before letting go.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

// Lets the owner leave callbacks unset: calling an empty std::function would throw
// std::bad_function_call.
void call(const std::function<void()> &callback)
{
    // Haptics are none on this desktop.
    if (callback)
        callback();
}

} // namespace

// The fixed vertical policy makes the height exactly what sizeHint returns, while the width may
// grow past the hinted 200 to fill the row.
FillingLogo::FillingLogo(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The clamp keeps the value usable as a gradient position in paintEvent, since QGradient accepts
// only 0 to 1.
void FillingLogo::setProgress(double progress)
{
    m_progress = std::clamp(progress, 0.0, 1.0);
    update();
}

// The size follows the whole window's width, not the logo's own. A window 1000 pixels wide gives a
// 90 pixel font with 3.6 pixels between letters; below about 89 pixels the minimum of 8 applies.
// sizeHint and paintEvent both take their font from here, so the reserved height fits the drawn
// text.
QFont FillingLogo::logoFont() const
{
    const QWidget *top = window();
    const qreal size = std::max(8.0, 0.09 * (top ? top->width() : width()));
    QFont font = this->font();
    font.setPixelSize(int(size));
    font.setWeight(QFont::ExtraBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.04 * size);
    return font;
}

QSize FillingLogo::sizeHint() const
{
    // paintEvent centres the text vertically, so the 8 extra pixels leave 4 above and 4 below the
    // line.
    return {200, QFontMetrics(logoFont()).height() + 8};
}

void FillingLogo::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFont font = logoFont();
    painter.setFont(font);
    const QFontMetricsF fm(font);
    const QString text = QStringLiteral("Quendral AI");
    const qreal w = fm.horizontalAdvance(text);
    const qreal x = (width() - w) / 2;
    QColor faint = theme::outlineFaint;
    faint.setAlphaF(0.25f);
    // The gradient runs from the first letter's left edge to the end of the text, so progress is
    // measured along the words and not across the wider widget.
    QLinearGradient mask(x, 0, x + w, 0);
    mask.setColorAt(0, theme::primary);
    mask.setColorAt(m_progress, theme::primary);
    mask.setColorAt(m_progress, faint);
    mask.setColorAt(1, faint);
    painter.setPen(QPen(QBrush(mask), 1));
    // drawText takes the baseline, not the top. With a height of 60, ascent 40 and descent 10 the
    // baseline lands at 45, so the line covers 5 to 55 and sits in the middle.
    painter.drawText(QPointF(x, (height() + fm.ascent() - fm.descent()) / 2), text);
}

// The model has to exist before the body runs, because buildMetric already reads its text and the
// click handlers use it. A null auth or settings falls back to the shell's shared one; tests can
// pass their own. The model is a child of the dashboard and is deleted with it.
MainDashboard::MainDashboard(MainDashboardCallbacks callbacks, AiEnginePort &ai, int shieldedCount, AuthSource *auth,
                             RedactionSettings *settings, QWidget *parent)
    : QWidget(parent), m_callbacks(std::move(callbacks)),
      m_model(new MainDashboardModel(ai, auth ? *auth : AuthSource::guarded(),
                                     settings ? *settings : RedactionSettings::instance(), shieldedCount, this))
{
    theme::applyDark(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    // The builders create their widgets under the dashboard; adding them to this column moves them
    // under content, so they scroll with it.
    column->addWidget(buildHeader());
    column->addWidget(buildImportArea());
    column->addWidget(buildMetric());
    column->addWidget(buildCopilotCard());
    column->addWidget(buildPreferencesPanel());
    auto *footer = plainLabel(QStringLiteral("Documents never leave this device."), 12, false, theme::outline, content);
    footer->setAlignment(Qt::AlignCenter);
    column->addWidget(footer);
    // Takes up spare height in a tall window, so the cards stay together at the top.
    column->addStretch(1);
    // The layout must be on content before this call, or the scroll area would not show it. The
    // scroll area owns content from here on.
    scroll->setWidget(content);

    connect(m_model, &MainDashboardModel::changed, this, &MainDashboard::rebuild);
    // The signal only reports later changes, so the first state is written by hand. This must
    // follow the builders: rebuild uses their member pointers without checking for null.
    rebuild();
}

// Creates the pill, logo, progress bar, block text and block button without their final content;
// rebuild fills them in and decides which of the last four are visible.
QWidget *MainDashboard::buildHeader()
{
    auto *header = new QWidget(this);
    auto *layout = new QVBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout;
    row->addWidget(plainLabel(QStringLiteral("Quendral AI™"), 24, true, Qt::white, header));
    auto *gear = textButton(QStringLiteral("⚙"), header);
    // The button's text is only a symbol, so screen readers need a name in words.
    gear->setAccessibleName(QStringLiteral("Settings"));
    connect(gear, &QPushButton::clicked, this, [this] { call(m_callbacks.onOpenSettings); });
    row->addWidget(gear);
    row->addStretch(1);
    auto *pill = new QFrame(header);
    pill->setObjectName(QStringLiteral("pill"));
    auto *pillLayout = new QHBoxLayout(pill);
    pillLayout->setContentsMargins(10, 4, 12, 4);
    m_pillDot = new QLabel(pill);
    m_pillDot->setFixedSize(8, 8);
    m_pill = plainLabel({}, 12, true, Qt::white, pill);
    m_pill->setWordWrap(false);
    pillLayout->addWidget(m_pillDot);
    pillLayout->addWidget(m_pill);
    row->addWidget(pill);
    layout->addLayout(row);

    m_logo = new FillingLogo(header);
    layout->addWidget(m_logo);
    m_progress = new QProgressBar(header);
    m_progress->setFixedHeight(4);
    m_progress->setTextVisible(false);
    layout->addWidget(m_progress);
    m_blockText = plainLabel({}, 14, false, Qt::white, header);
    layout->addWidget(m_blockText);
    m_blockButton = textButton({}, header);
    // One button serves two actions. The block is read at the moment of the click, so the handler
    // is connected once and need not change when rebuild gives the button another label. In other
    // states a click does nothing.
    connect(m_blockButton, &QPushButton::clicked, this, [this] {
        if (m_model->block() == MainDashboardModel::Block::retryDownload)
            call(m_callbacks.onRetryModelDownload);
        else if (m_model->block() == MainDashboardModel::Block::signIn)
            call(m_callbacks.onSignIn);
    });
    layout->addWidget(m_blockButton, 0, Qt::AlignLeft);
    return header;
}

QWidget *MainDashboard::buildImportArea()
{
    auto *area = card(this);
    auto *layout = new QVBoxLayout(area);
    layout->setContentsMargins(24, 24, 24, 24);
    auto *icon = plainLabel(QStringLiteral("◈"), 40, false, theme::primary, area);
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    auto *title = plainLabel(QStringLiteral("Import Document"), 20, true, Qt::white, area);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto *line = plainLabel(QStringLiteral("100% Secure On-Device Processing"), 13, false, theme::muted, area);
    line->setAlignment(Qt::AlignCenter);
    layout->addWidget(line);
    auto *browse = new QPushButton(QStringLiteral("⇪  Browse Files"), area);
    browse->setObjectName(QStringLiteral("browseFiles"));
    browse->setCursor(Qt::PointingHandCursor);
    browse->setMinimumHeight(44);
    browse->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 12px; padding: 0 24px;"
                                         " font-weight: bold; }")
                              .arg(theme::primary.name(), theme::background.name()));
    connect(browse, &QPushButton::clicked, this, [this] { call(m_callbacks.onPickDocument); });
    layout->addWidget(browse, 0, Qt::AlignHCenter);
    auto *hint = plainLabel(QStringLiteral("PDF, PNG, JPG"), 12, false, theme::outline, area);
    hint->setAlignment(Qt::AlignCenter);
    layout->addWidget(hint);
    return area;
}

QWidget *MainDashboard::buildMetric()
{
    auto *metric = card(this);
    auto *layout = new QHBoxLayout(metric);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->addWidget(plainLabel(QStringLiteral("◈"), 28, false, theme::primary, metric));
    auto *texts = new QVBoxLayout;
    m_shielded = plainLabel(m_model->shieldedText(), 32, true, Qt::white, metric);
    m_shielded->setObjectName(QStringLiteral("shieldedCount"));
    texts->addWidget(m_shielded);
    texts->addWidget(plainLabel(QStringLiteral("Shielded Assets"), 13, false, theme::muted, metric));
    layout->addLayout(texts, 1);
    return metric;
}

QWidget *MainDashboard::buildCopilotCard()
{
    auto *copilot = new TapCard([this] { call(m_callbacks.onOpenCopilot); }, this);
    copilot->setAccessibleName(QStringLiteral("Quendral Assistant"));
    auto *layout = new QHBoxLayout(copilot);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->addWidget(plainLabel(QStringLiteral("✦"), 28, false, theme::primary, copilot));
    auto *texts = new QVBoxLayout;
    texts->addWidget(plainLabel(QStringLiteral("Quendral Assistant"), 16, true, Qt::white, copilot));
    texts->addWidget(plainLabel(QStringLiteral("Ask about privacy, compliance, or how to use Quendral AI"), 13, false,
                                theme::muted, copilot));
    layout->addLayout(texts, 1);
    layout->addWidget(plainLabel(QStringLiteral("›"), 24, false, theme::outline, copilot));
    return copilot;
}

QWidget *MainDashboard::buildPreferencesPanel()
{
    auto *panel = card(this);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->addWidget(plainLabel(QStringLiteral("Settings"), 16, true, Qt::white, panel));
    auto *row = new QHBoxLayout;
    row->addWidget(plainLabel(QStringLiteral("☷"), 20, false, theme::primary, panel));
    auto *texts = new QVBoxLayout;
    texts->addWidget(plainLabel(QStringLiteral("Redaction Style"), 14, true, Qt::white, panel));
    m_styleLine = plainLabel({}, 12, false, theme::muted, panel);
    texts->addWidget(m_styleLine);
    row->addLayout(texts, 1);
    m_stylePill = new QPushButton(panel);
    m_stylePill->setObjectName(QStringLiteral("stylePill"));
    m_stylePill->setCursor(Qt::PointingHandCursor);
    // A dark pill, so the indigo label stays readable on it.
    m_stylePill->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3;"
                                              " border-radius: 12px; padding: 4px 14px; font-weight: bold; }")
                                   .arg(theme::navigation.name(), theme::primary.name(), theme::outlineFaint.name()));
    // The handler does not touch the pill's label. The new text comes from the model the next time
    // rebuild runs.
    connect(m_stylePill, &QPushButton::clicked, this, [this] { m_model->toggleStyle(); });
    row->addWidget(m_stylePill);
    layout->addLayout(row);
    auto *divider = new QFrame(panel);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(theme::outlineFaint.name()));
    layout->addWidget(divider);
    return panel;
}

// The count is asked for again on each show. Without a callback nothing here replaces the number
// given to the constructor.
void MainDashboard::showEvent(QShowEvent *event)
{
    // Exports and deletions change the library while the dashboard is hidden.
    if (m_callbacks.shieldedCount)
        m_model->setShieldedCount(m_callbacks.shieldedCount());
    QWidget::showEvent(event);
}

// Writes the whole visible state on each call instead of tracking what changed, so it can run at
// any time once the builders are done. Each branch must therefore also undo what another branch
// may have set earlier, such as the busy range or a visible button.
void MainDashboard::rebuild()
{
    const MainDashboardModel::Pill pill = m_model->pill();
    QFontMetrics fm(m_pill->font());
    // A long status is cut with an ellipsis at 200 pixels, so it cannot squeeze the title and gear
    // in the same row.
    m_pill->setText(fm.elidedText(pill.text, Qt::ElideRight, 200));
    QPalette palette = m_pill->palette();
    palette.setColor(QPalette::WindowText, pill.textColor);
    m_pill->setPalette(palette);
    m_pillDot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(pill.dotColor.name()));
    QColor tint = pill.dotColor;
    tint.setAlphaF(0.1f);
    // The tint is the dot's colour at a tenth of its opacity. HexArgb is needed because the
    // default name() drops the alpha and would give a solid pill.
    m_pill->parentWidget()->setStyleSheet(
        QStringLiteral("QFrame#pill { background: %1; border-radius: 12px; }").arg(tint.name(QColor::HexArgb)));

    const MainDashboardModel::Block block = m_model->block();
    const bool downloading = block == MainDashboardModel::Block::downloading;
    m_logo->setVisible(downloading);
    m_progress->setVisible(downloading);
    const double progress = m_model->downloadProgress();
    m_logo->setProgress(progress);
    // At 0 the bar gets the range 0 to 0, which Qt draws as a busy indicator. Above 0 it counts in
    // thousandths, so 0.425 becomes 425. The range is set first, because a bar with the default 0
    // to 100 would ignore that value.
    if (progress > 0) {
        m_progress->setRange(0, 1000);
        m_progress->setValue(int(progress * 1000));
    } else {
        m_progress->setRange(0, 0);
    }
    m_blockText->setText(m_model->blockText());
    m_blockText->setVisible(block != MainDashboardModel::Block::none);
    palette = m_blockText->palette();
    palette.setColor(QPalette::WindowText,
                     block == MainDashboardModel::Block::retryDownload ? QColor(0xFFFFCC80) : theme::muted);
    m_blockText->setPalette(palette);
    if (block == MainDashboardModel::Block::retryDownload) {
        m_blockButton->setText(QStringLiteral("Retry Download"));
        m_blockButton->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
        m_blockButton->show();
    } else if (block == MainDashboardModel::Block::signIn && m_model->accountsAvailable()) {
        m_blockButton->setText(QStringLiteral("Sign In"));
        m_blockButton->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
        m_blockButton->show();
    } else {
        m_blockButton->hide();
    }
    m_shielded->setText(m_model->shieldedText());
    m_styleLine->setText(m_model->styleLine());
    m_stylePill->setText(m_model->stylePill());
}

// Passes null for auth and settings, so the constructor picks its defaults. The parent owns the
// returned widget; with a null parent the caller has to delete it.
QWidget *createMainDashboard(MainDashboardCallbacks callbacks, AiService *aiService, int libraryCount, QWidget *parent)
{
    AiService &service = aiService ? *aiService : globalAiService();
    return new MainDashboard(std::move(callbacks), AiEnginePort::of(service), libraryCount, nullptr, nullptr, parent);
}

} // namespace quendral
