/*
 * Shows the introduction as a pager of slides above a row with indicator bars and one button.
 * Drags, arrow keys and button presses all go to OnboardingState, which limits the index and emits
 * slideChanged; showSlide() then brings pager, bars and button into line. The state is therefore
 * the one record of the current slide, and input handlers here do not touch the pager themselves.
 * The constructor calls showSlide(0) itself, since no signal announces the first slide.
 */
#include "onboarding_screen.h"

#include "app_theme.h"
#include "onboarding_state.h"

#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

namespace quendral {

// One bar per slide; the current one widens over 250 ms.
class SlideIndicator : public QWidget {
public:
    // Needs at least one slide, because the first bar is widened without a check.
    explicit SlideIndicator(int count, QWidget *parent) : QWidget(parent), m_count(count), m_widths(count, 8.0)
    {
        m_widths[0] = 24;
        // Room for one 24-pixel bar, the others at 8, and gaps of 8: four slides take 32 + 16 + 24
        // = 72 pixels. The total stays the same during the animation, as one bar gains what the
        // others lose.
        setFixedSize(count * 8 + 16 + (count - 1) * 8, 8);
        m_animation.setDuration(250);
        m_animation.setStartValue(0.0);
        m_animation.setEndValue(1.0);
        // Each bar moves in a straight line from its starting width to its target: halfway, a bar
        // growing from 8 to 24 is 16 wide. m_from is empty until the first setCurrent(), so the
        // animation must not run before that.
        QObject::connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            const qreal k = value.toReal();
            for (int i = 0; i < m_count; ++i) {
                const qreal target = i == m_current ? 24 : 8;
                m_widths[i] = m_from[i] + (target - m_from[i]) * k;
            }
            update();
        });
    }
    void setCurrent(int index)
    {
        m_current = index;
        // Starts from the widths as drawn now, not the resting ones, so a turn made in
        // mid-animation goes on without a jump. It has to be filled before start(), whose value
        // changes read it.
        m_from = m_widths;
        // start() does nothing on an animation that is already running, so it is stopped first.
        m_animation.stop();
        m_animation.start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        qreal x = 0;
        for (int i = 0; i < m_count; ++i) {
            painter.setBrush(i == m_current ? theme::primary : theme::outline);
            painter.drawRoundedRect(QRectF(x, 0, m_widths[i], 8), 4, 4);
            x += m_widths[i] + 8;
        }
    }

private:
    int m_count;
    int m_current = 0;
    std::vector<qreal> m_widths;
    std::vector<qreal> m_from;
    QVariantAnimation m_animation;
};

namespace {

// Builds one slide without a parent; the pager takes ownership when the page is added. The
// stretches of 1, 4 and 1 give the column about two thirds of the width, up to its 600-pixel
// limit.
QWidget *slidePage(const SlideData &slide)
{
    // A column of limited width, centred, so the wrapped body gets the height it needs.
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    auto *column = new QWidget(content);
    column->setMaximumWidth(600);
    row->addStretch(1);
    row->addWidget(column, 4);
    row->addStretch(1);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(24, 32, 24, 32);
    layout->addStretch(1);
    auto *icon = new QLabel(slide.icon);
    icon->setFixedSize(96, 96);
    icon->setAlignment(Qt::AlignCenter);
    QColor tint = slide.color;
    tint.setAlphaF(0.1f);
    // The background needs the HexArgb form, since plain name() drops the alpha and would paint a
    // solid disc. A radius of 48 on a 96-pixel square makes the circle.
    icon->setStyleSheet(QStringLiteral("background: %1; border-radius: 48px; color: %2; font-size: 48px;")
                            .arg(tint.name(QColor::HexArgb), slide.color.name()));
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addSpacing(32);
    auto *title = new QLabel(slide.title);
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignCenter);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPixelSize(28);
    title->setFont(titleFont);
    layout->addWidget(title);
    layout->addSpacing(16);
    auto *body = new QLabel(slide.body);
    body->setTextFormat(Qt::PlainText);
    body->setObjectName(QStringLiteral("slideBody"));
    body->setAlignment(Qt::AlignCenter);
    body->setWordWrap(true);
    QPalette palette = body->palette();
    palette.setColor(QPalette::WindowText, theme::muted);
    body->setPalette(palette);
    QFont bodyFont = body->font();
    bodyFont.setPixelSize(16);
    body->setFont(bodyFont);
    layout->addWidget(body);
    layout->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's size: the body wraps to the visible width, the stretches
    // centre the column, and a slide too tall for the window scrolls vertically.
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return scroll;
}

} // namespace

OnboardingScreen::OnboardingScreen(std::function<void()> onComplete, OnboardingStore *store, QWidget *parent)
    : QWidget(parent), m_state(new OnboardingState(std::move(onComplete), store, this))
{
    theme::applyDark(this);
    setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pager = new QStackedWidget(this);
    for (const SlideData &slide : onboardingSlides())
        m_pager->addWidget(slidePage(slide));
    layout->addWidget(m_pager, 1);

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(32, 0, 32, 32);
    m_indicator = new SlideIndicator(int(onboardingSlides().size()), this);
    bottom->addWidget(m_indicator, 0, Qt::AlignVCenter);
    bottom->addStretch(1);
    m_button = new QPushButton(this);
    m_button->setMinimumHeight(44);
    // Outside a dialog a button ignores Enter; this one takes it when focused.
    m_button->setAutoDefault(true);
    m_button->installEventFilter(this);
    m_button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 22px;"
                                           " padding: 0 24px; font-weight: bold; }")
                                .arg(theme::primary.name(), theme::background.name()));
    bottom->addWidget(m_button);
    layout->addLayout(bottom);

    connect(m_button, &QPushButton::clicked, m_state, &OnboardingState::pressButton);
    connect(m_state, &OnboardingState::slideChanged, this, &OnboardingScreen::showSlide);
    // Has to come last, as it uses the pager, the indicator and the button. The pager already
    // stands at index 0, so the first slide appears without a fade.
    showSlide(0);
}

void OnboardingScreen::showSlide(int index)
{
    if (m_pager->currentIndex() != index) {
        m_pager->setCurrentIndex(index);
        // A short fade in place of the pager's 350 ms slide.
        auto *effect = new QGraphicsOpacityEffect(m_pager->currentWidget());
        // The page owns its effect and the effect owns the fade, so setting a new effect on a page
        // that is still fading also disposes of the earlier animation.
        m_pager->currentWidget()->setGraphicsEffect(effect);
        auto *fade = new QPropertyAnimation(effect, "opacity", effect);
        fade->setDuration(350);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->setEasingCurve(QEasingCurve::OutCubic);
        // With the effect as context, the handler cannot run once the effect is gone. Removing the
        // effect at the end lets the page paint directly again instead of through an offscreen
        // image.
        connect(fade, &QPropertyAnimation::finished, effect, [page = m_pager->currentWidget()] {
            page->setGraphicsEffect(nullptr);
        });
        fade->start();
    }
    m_indicator->setCurrent(index);
    // The state stores the new index before it emits slideChanged, so its text and last-slide
    // answer already match the index given here.
    m_button->setText(m_state->buttonText());
    m_button->setIcon(m_state->onLastSlide() ? style()->standardIcon(QStyle::SP_ArrowForward) : QIcon());
}

void OnboardingScreen::mousePressEvent(QMouseEvent *event)
{
    m_pressX = event->position().x();
}

void OnboardingScreen::mouseReleaseEvent(QMouseEvent *event)
{
    // Only the horizontal distance between press and release counts. From 300 to 220 is -80 and
    // moves on; from 300 to 250 is -50 and does nothing. Going past either end is left to the
    // state, which limits the index.
    const qreal dx = event->position().x() - m_pressX;
    if (dx < -60)
        m_state->setCurrentSlide(m_state->currentSlide() + 1);
    else if (dx > 60)
        m_state->setCurrentSlide(m_state->currentSlide() - 1);
}

// An arrow key counts as handled even at the first or last slide, where nothing moves, so it does
// not go on to shift the focus.
bool OnboardingScreen::turnFor(const QKeyEvent *event)
{
    if (event->key() == Qt::Key_Right)
        m_state->setCurrentSlide(m_state->currentSlide() + 1);
    else if (event->key() == Qt::Key_Left)
        m_state->setCurrentSlide(m_state->currentSlide() - 1);
    else
        return false;
    return true;
}

void OnboardingScreen::keyPressEvent(QKeyEvent *event)
{
    // Other keys go to the base class, which ignores them so that they can reach the parent
    // widget.
    if (!turnFor(event))
        QWidget::keyPressEvent(event);
}

// A focused push button takes the arrow keys to move the focus on: once the button has been
// clicked, they turn the slides all the same.
bool OnboardingScreen::eventFilter(QObject *watched, QEvent *event)
{
    // The type is tested before the cast, which is valid only for key events. Returning true keeps
    // the arrow from the button, while Enter and Space still reach it.
    if (watched == m_button && event->type() == QEvent::KeyPress && turnFor(static_cast<QKeyEvent *>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

} // namespace quendral
