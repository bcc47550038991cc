/*
 * Serves fixed values to QML through constant properties, each read by a const getter that makes
 * its value when called. The object keeps no state of its own, so the getters can be called in any
 * order and give the same answer each time. Colours are written either as packed numbers or as
 * fractions from 0 to 1. Several getters repeat a number that another one holds, with nothing
 * tying the two together, so a change of shade has to be made in each of them by hand.
 */
#pragma once

// The theme's fixed values: colours, sizes, text weights and the shipped images. The Theme
// singleton (Theme.qml) is built on it and adds the controls' palette, the easing curves and the
// helpers; values made once in C++ rather than as some 170 properties of a QML object, which
// every start would build before its first frame.

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>
#include <QUrl>

namespace vorlane {

// CONSTANT tells the QML engine that a value stays the same for the object's life, so bindings do
// not watch it; a getter that began to vary would leave them stale. A new value needs both the
// property line and its getter. The colorOn names keep clear of QML's rule that a name such as
// onPrimary is a signal handler.
class ThemeValues : public QObject {
  Q_OBJECT
  QML_ELEMENT

  Q_PROPERTY(QColor primary READ primary CONSTANT)
  Q_PROPERTY(QColor colorOnPrimary READ colorOnPrimary CONSTANT)
  Q_PROPERTY(QColor primaryContainer READ primaryContainer CONSTANT)
  Q_PROPERTY(QColor colorOnPrimaryContainer READ colorOnPrimaryContainer CONSTANT)
  Q_PROPERTY(QColor secondary READ secondary CONSTANT)
  Q_PROPERTY(QColor colorOnSecondary READ colorOnSecondary CONSTANT)
  Q_PROPERTY(QColor secondaryContainer READ secondaryContainer CONSTANT)
  Q_PROPERTY(QColor colorOnSecondaryContainer READ colorOnSecondaryContainer CONSTANT)
  Q_PROPERTY(QColor tertiary READ tertiary CONSTANT)
  Q_PROPERTY(QColor colorOnTertiary READ colorOnTertiary CONSTANT)
  Q_PROPERTY(QColor tertiaryContainer READ tertiaryContainer CONSTANT)
  Q_PROPERTY(QColor colorOnTertiaryContainer READ colorOnTertiaryContainer CONSTANT)
  Q_PROPERTY(QColor error READ error CONSTANT)
  Q_PROPERTY(QColor colorOnError READ colorOnError CONSTANT)
  Q_PROPERTY(QColor errorContainer READ errorContainer CONSTANT)
  Q_PROPERTY(QColor colorOnErrorContainer READ colorOnErrorContainer CONSTANT)
  Q_PROPERTY(QColor surface READ surface CONSTANT)
  Q_PROPERTY(QColor colorOnSurface READ colorOnSurface CONSTANT)
  Q_PROPERTY(QColor surfaceVariant READ surfaceVariant CONSTANT)
  Q_PROPERTY(QColor colorOnSurfaceVariant READ colorOnSurfaceVariant CONSTANT)
  Q_PROPERTY(QColor outline READ outline CONSTANT)
  Q_PROPERTY(QColor outlineVariant READ outlineVariant CONSTANT)
  Q_PROPERTY(QColor shadow READ shadow CONSTANT)
  Q_PROPERTY(QColor scrim READ scrim CONSTANT)
  Q_PROPERTY(QColor inverseSurface READ inverseSurface CONSTANT)
  Q_PROPERTY(QColor colorOnInverseSurface READ colorOnInverseSurface CONSTANT)
  Q_PROPERTY(QColor inversePrimary READ inversePrimary CONSTANT)
  Q_PROPERTY(QColor surfaceTint READ surfaceTint CONSTANT)
  Q_PROPERTY(QColor background READ background CONSTANT)
  Q_PROPERTY(QColor colorOnBackground READ colorOnBackground CONSTANT)
  Q_PROPERTY(int titleLargeSize READ titleLargeSize CONSTANT)
  Q_PROPERTY(int titleMediumSize READ titleMediumSize CONSTANT)
  Q_PROPERTY(int titleMediumWeight READ titleMediumWeight CONSTANT)
  Q_PROPERTY(int titleSmallSize READ titleSmallSize CONSTANT)
  Q_PROPERTY(int bodyLargeSize READ bodyLargeSize CONSTANT)
  Q_PROPERTY(int bodyLargeWeight READ bodyLargeWeight CONSTANT)
  Q_PROPERTY(int bodyMediumSize READ bodyMediumSize CONSTANT)
  Q_PROPERTY(int bodySmallSize READ bodySmallSize CONSTANT)
  Q_PROPERTY(QColor bodySmallColor READ bodySmallColor CONSTANT)
  Q_PROPERTY(QColor chipTextColor READ chipTextColor CONSTANT)
  Q_PROPERTY(QColor selectionTagChipBorder READ selectionTagChipBorder CONSTANT)
  Q_PROPERTY(QColor cardBackground2 READ cardBackground2 CONSTANT)
  Q_PROPERTY(QColor quaternaryFill READ quaternaryFill CONSTANT)
  Q_PROPERTY(QColor tertiaryFill READ tertiaryFill CONSTANT)
  Q_PROPERTY(QColor dividerGlass8 READ dividerGlass8 CONSTANT)
  Q_PROPERTY(QColor dividerGlass10 READ dividerGlass10 CONSTANT)
  Q_PROPERTY(QColor dividerGlass15 READ dividerGlass15 CONSTANT)
  Q_PROPERTY(QColor dividerGlass30 READ dividerGlass30 CONSTANT)
  Q_PROPERTY(int borderRadius READ borderRadius CONSTANT)
  Q_PROPERTY(int dialogRadius READ dialogRadius CONSTANT)
  Q_PROPERTY(QColor progressAccent READ progressAccent CONSTANT)
  Q_PROPERTY(QColor spinnerColor READ spinnerColor CONSTANT)
  Q_PROPERTY(QColor spinnerTrack READ spinnerTrack CONSTANT)
  Q_PROPERTY(QColor spinnerBorder READ spinnerBorder CONSTANT)
  Q_PROPERTY(int spinnerSize READ spinnerSize CONSTANT)
  Q_PROPERTY(int spinnerTurnMs READ spinnerTurnMs CONSTANT)
  Q_PROPERTY(qreal spinnerStrokeWidth READ spinnerStrokeWidth CONSTANT)
  Q_PROPERTY(QColor sliderActive READ sliderActive CONSTANT)
  Q_PROPERTY(QColor sliderThumb READ sliderThumb CONSTANT)
  Q_PROPERTY(QColor sliderTrack READ sliderTrack CONSTANT)
  Q_PROPERTY(int sliderAnimationMs READ sliderAnimationMs CONSTANT)
  Q_PROPERTY(qreal ringStrokeWidth READ ringStrokeWidth CONSTANT)
  Q_PROPERTY(QColor signInBackground READ signInBackground CONSTANT)
  Q_PROPERTY(int signInTitleSize READ signInTitleSize CONSTANT)
  Q_PROPERTY(int signInSpinnerSize READ signInSpinnerSize CONSTANT)
  Q_PROPERTY(qreal signInSpinnerStroke READ signInSpinnerStroke CONSTANT)
  Q_PROPERTY(int signInErrorWidth READ signInErrorWidth CONSTANT)
  Q_PROPERTY(int signInErrorIconSize READ signInErrorIconSize CONSTANT)
  Q_PROPERTY(int qrViewWidth READ qrViewWidth CONSTANT)
  Q_PROPERTY(int qrCodeSize READ qrCodeSize CONSTANT)
  Q_PROPERTY(int qrCodeMargin READ qrCodeMargin CONSTANT)
  Q_PROPERTY(int qrCodeBoxRadius READ qrCodeBoxRadius CONSTANT)
  Q_PROPERTY(QColor qrCodeBackground READ qrCodeBackground CONSTANT)
  Q_PROPERTY(QColor minVersionWallBackground READ minVersionWallBackground CONSTANT)
  Q_PROPERTY(int minVersionWallLogoWidth READ minVersionWallLogoWidth CONSTANT)
  Q_PROPERTY(int minVersionWallMessageSize READ minVersionWallMessageSize CONSTANT)
  Q_PROPERTY(QUrl vorlaneLogo READ vorlaneLogo CONSTANT)
  Q_PROPERTY(QUrl qrCodeIcon READ qrCodeIcon CONSTANT)
  Q_PROPERTY(QUrl assetCardCcZeroIcon READ assetCardCcZeroIcon CONSTANT)
  Q_PROPERTY(QUrl assetCardCcIcon READ assetCardCcIcon CONSTANT)
  Q_PROPERTY(QUrl assetCardAnimationIcon READ assetCardAnimationIcon CONSTANT)
  Q_PROPERTY(QUrl assetCardSpeakerIcon READ assetCardSpeakerIcon CONSTANT)
  Q_PROPERTY(int assetCardMarkSize READ assetCardMarkSize CONSTANT)
  Q_PROPERTY(QColor feedPanelText READ feedPanelText CONSTANT)
  Q_PROPERTY(int feedPanelTextSize READ feedPanelTextSize CONSTANT)
  Q_PROPERTY(int feedSpinnerDelayMs READ feedSpinnerDelayMs CONSTANT)
  Q_PROPERTY(int feedSpinnerSize READ feedSpinnerSize CONSTANT)
  Q_PROPERTY(qreal feedSpinnerStroke READ feedSpinnerStroke CONSTANT)
  Q_PROPERTY(int feedRetryScrollDelayMs READ feedRetryScrollDelayMs CONSTANT)
  Q_PROPERTY(int feedRetryScrollMs READ feedRetryScrollMs CONSTANT)
  Q_PROPERTY(QColor assetTitleText READ assetTitleText CONSTANT)
  Q_PROPERTY(QColor assetSearchHint READ assetSearchHint CONSTANT)
  Q_PROPERTY(QColor assetCardHover READ assetCardHover CONSTANT)
  Q_PROPERTY(QColor assetInfoOverlay READ assetInfoOverlay CONSTANT)
  Q_PROPERTY(QColor assetCubeGrey READ assetCubeGrey CONSTANT)
  Q_PROPERTY(int blockHeaderHeight READ blockHeaderHeight CONSTANT)
  Q_PROPERTY(QColor blockHeaderTitle READ blockHeaderTitle CONSTANT)
  Q_PROPERTY(QColor blockRowSelected READ blockRowSelected CONSTANT)
  Q_PROPERTY(QColor blockRowStripe READ blockRowStripe CONSTANT)
  Q_PROPERTY(int blockRowRadius READ blockRowRadius CONSTANT)
  Q_PROPERTY(qreal blockCellTextOpacity READ blockCellTextOpacity CONSTANT)
  Q_PROPERTY(int imageFadeMs READ imageFadeMs CONSTANT)
  Q_PROPERTY(QColor displayPictureBackground READ displayPictureBackground CONSTANT)
  Q_PROPERTY(int displayPictureSize READ displayPictureSize CONSTANT)
  Q_PROPERTY(int displayPictureInitialSize READ displayPictureInitialSize CONSTANT)
  Q_PROPERTY(int toastWidth READ toastWidth CONSTANT)
  Q_PROPERTY(int toastAnimationMs READ toastAnimationMs CONSTANT)
  Q_PROPERTY(QColor modalBarrier READ modalBarrier CONSTANT)
  Q_PROPERTY(QColor slideBarrier READ slideBarrier CONSTANT)
  Q_PROPERTY(QColor errorMessageBox READ errorMessageBox CONSTANT)
  Q_PROPERTY(QColor errorTraceText READ errorTraceText CONSTANT)
  Q_PROPERTY(QString monoFamily READ monoFamily CONSTANT)
  Q_PROPERTY(int labelSmallSize READ labelSmallSize CONSTANT)
  Q_PROPERTY(int labelLargeSize READ labelLargeSize CONSTANT)
  Q_PROPERTY(int labelLargeWeight READ labelLargeWeight CONSTANT)
  Q_PROPERTY(QColor chipBackground READ chipBackground CONSTANT)
  Q_PROPERTY(QColor buildingTrackLight READ buildingTrackLight CONSTANT)
  Q_PROPERTY(QColor buildingIconLight READ buildingIconLight CONSTANT)
  Q_PROPERTY(QColor buildingTrackDark READ buildingTrackDark CONSTANT)
  Q_PROPERTY(QColor buildingIconDark READ buildingIconDark CONSTANT)
  Q_PROPERTY(QColor disabledText READ disabledText CONSTANT)
  Q_PROPERTY(QColor sceneButtonFill READ sceneButtonFill CONSTANT)
  Q_PROPERTY(QColor sceneTooltipBox READ sceneTooltipBox CONSTANT)
  Q_PROPERTY(QColor sceneRingTrack READ sceneRingTrack CONSTANT)
  Q_PROPERTY(QColor sceneErrorRed READ sceneErrorRed CONSTANT)
  Q_PROPERTY(QColor sceneAccentBlue READ sceneAccentBlue CONSTANT)
  Q_PROPERTY(QColor sceneTabUnselected READ sceneTabUnselected CONSTANT)
  Q_PROPERTY(QColor sceneHubEditing READ sceneHubEditing CONSTANT)
  Q_PROPERTY(QColor sceneWarningOrange READ sceneWarningOrange CONSTANT)
  Q_PROPERTY(QColor sceneHeaderTitle READ sceneHeaderTitle CONSTANT)
  Q_PROPERTY(QColor sceneNotDownloaded READ sceneNotDownloaded CONSTANT)
  Q_PROPERTY(QColor sceneIndeterminate READ sceneIndeterminate CONSTANT)
  Q_PROPERTY(QColor sceneThumbBackground READ sceneThumbBackground CONSTANT)
  Q_PROPERTY(QColor imageDisplayBackground READ imageDisplayBackground CONSTANT)
  Q_PROPERTY(QColor sceneBadgeShade READ sceneBadgeShade CONSTANT)
  Q_PROPERTY(QColor sceneShadeStrong READ sceneShadeStrong CONSTANT)
  Q_PROPERTY(QColor sceneShadeClear READ sceneShadeClear CONSTANT)
  Q_PROPERTY(QColor renderPageBackground READ renderPageBackground CONSTANT)
  Q_PROPERTY(QColor renderLoadingBackground READ renderLoadingBackground CONSTANT)
  Q_PROPERTY(QColor imageLoadingShade READ imageLoadingShade CONSTANT)
  Q_PROPERTY(QColor iconTint READ iconTint CONSTANT)
  Q_PROPERTY(QColor inputPlaceholder READ inputPlaceholder CONSTANT)
  Q_PROPERTY(QColor disabledFill READ disabledFill CONSTANT)
  Q_PROPERTY(int navigationColumnWidth READ navigationColumnWidth CONSTANT)
  Q_PROPERTY(int endDrawerWidth READ endDrawerWidth CONSTANT)
  Q_PROPERTY(QColor workspaceSelectorBox READ workspaceSelectorBox CONSTANT)
  Q_PROPERTY(QColor workspaceSelectorBorder READ workspaceSelectorBorder CONSTANT)
  Q_PROPERTY(QColor workspaceSelectorText READ workspaceSelectorText CONSTANT)
  Q_PROPERTY(QColor connectionsLabel READ connectionsLabel CONSTANT)
  Q_PROPERTY(QColor connectedDot READ connectedDot CONSTANT)
  Q_PROPERTY(QColor connectingText READ connectingText CONSTANT)
  Q_PROPERTY(QColor connectionsError READ connectionsError CONSTANT)
  Q_PROPERTY(QColor blenderLogoTint READ blenderLogoTint CONSTANT)
  Q_PROPERTY(QUrl assetsTabIcon READ assetsTabIcon CONSTANT)
  Q_PROPERTY(QUrl settingsTabIcon READ settingsTabIcon CONSTANT)
  Q_PROPERTY(QUrl blenderLogo READ blenderLogo CONSTANT)
  Q_PROPERTY(QUrl cloudProcessingImage READ cloudProcessingImage CONSTANT)
  Q_PROPERTY(QColor jobsText50 READ jobsText50 CONSTANT)
  Q_PROPERTY(QColor fadedOnBackground READ fadedOnBackground CONSTANT)
  Q_PROPERTY(QColor jobsText80 READ jobsText80 CONSTANT)
  Q_PROPERTY(QColor jobsCellLabel READ jobsCellLabel CONSTANT)
  Q_PROPERTY(QColor jobsCellValue READ jobsCellValue CONSTANT)
  Q_PROPERTY(QColor jobsProgressTrack READ jobsProgressTrack CONSTANT)
  Q_PROPERTY(QColor jobsProgressFill READ jobsProgressFill CONSTANT)
  Q_PROPERTY(QColor jobsErrorIcon READ jobsErrorIcon CONSTANT)
  Q_PROPERTY(QColor jobsMessageText READ jobsMessageText CONSTANT)
  Q_PROPERTY(QColor creditsDot READ creditsDot CONSTANT)
  Q_PROPERTY(QColor jobsBadge READ jobsBadge CONSTANT)
  Q_PROPERTY(QColor sceneEditingOn READ sceneEditingOn CONSTANT)
  Q_PROPERTY(QColor sceneEditingOff READ sceneEditingOff CONSTANT)
  Q_PROPERTY(QColor indicatorFill READ indicatorFill CONSTANT)
  Q_PROPERTY(QColor indicatorDarkFill READ indicatorDarkFill CONSTANT)

 public:
  using QObject::QObject;

  // The packed form is alpha, red, green, blue, two hex digits each: alpha FF, red 31, green 6B,
  // blue FF here. fromRgba() keeps the alpha, whereas the QColor constructor that takes a packed
  // number ignores it. The same blue is written again in progressAccent and jobsBadge, and as
  // fractions in selectionTagChipBorder and blockRowSelected.
  QColor primary() const { return QColor::fromRgba(0xFF316BFFU); }
  QColor colorOnPrimary() const { return QColor::fromRgba(0xFF003064U); }
  QColor primaryContainer() const { return QColor::fromRgba(0xFF00468DU); }
  QColor colorOnPrimaryContainer() const { return QColor::fromRgba(0xFFD6E3FFU); }
  // Alpha 33 is 51 of 255, so this is white at 0.2 and what lies behind shows through, unlike the
  // opaque colours around it.
  QColor secondary() const { return QColor::fromRgba(0x33FFFFFFU); }
  QColor colorOnSecondary() const { return QColor::fromRgba(0xFF283141U); }
  QColor secondaryContainer() const { return QColor::fromRgba(0xFF292A2DU); }
  QColor colorOnSecondaryContainer() const { return QColor::fromRgba(0xFFDAE2F9U); }
  QColor tertiary() const { return QColor::fromRgba(0xFF343538U); }
  QColor colorOnTertiary() const { return QColor::fromRgba(0xFF9E9EA6U); }
  QColor tertiaryContainer() const { return QColor::fromRgba(0xFF383B43U); }
  QColor colorOnTertiaryContainer() const { return QColor::fromRgba(0xFFF9D8FDU); }
  QColor error() const { return QColor::fromRgba(0xFFFFB4ABU); }
  QColor colorOnError() const { return QColor::fromRgba(0xFF690005U); }
  QColor errorContainer() const { return QColor::fromRgba(0xFFBD0714U); }
  QColor colorOnErrorContainer() const { return QColor::fromRgba(0xFFFFDAD6U); }
  // assetInfoOverlay, blockRowStripe and colorOnInverseSurface repeat this shade, so a new surface
  // colour has to be carried over to them.
  QColor surface() const { return QColor::fromRgba(0xFF1A1B1EU); }
  QColor colorOnSurface() const { return QColor::fromRgba(0xFFC7C6CAU); }
  QColor surfaceVariant() const { return QColor::fromRgba(0xFF1E2023U); }
  QColor colorOnSurfaceVariant() const { return QColor::fromRgba(0xFF808080U); }
  QColor outline() const { return QColor::fromRgba(0xFF8E9099U); }
  QColor outlineVariant() const { return QColor::fromRgba(0xFF44474EU); }
  QColor shadow() const { return QColor::fromRgba(0xFF000000U); }
  // Fully opaque, as shadow is: drawn as it stands it hides the page. modalBarrier and
  // slideBarrier carry their own alpha for dimming.
  QColor scrim() const { return QColor::fromRgba(0xFF000000U); }
  QColor inverseSurface() const { return QColor::fromRgba(0xFFE3E2E6U); }
  QColor colorOnInverseSurface() const { return QColor::fromRgba(0xFF1A1B1EU); }
  QColor inversePrimary() const { return QColor::fromRgba(0xFF005DB8U); }
  QColor surfaceTint() const { return QColor::fromRgba(0xFFAAC7FFU); }
  // Darker than surface, with a red of 18 against 26, so a panel in the surface colour stands out
  // from the page.
  QColor background() const { return QColor::fromRgba(0xFF121316U); }
  // White is also the base of the see-through text shades below, which differ from it in alpha
  // alone.
  QColor colorOnBackground() const { return QColor::fromRgba(0xFFFFFFFFU); }

  // Text styles: size and weight.
  int titleLargeSize() const { return 22; }
  int titleMediumSize() const { return 16; }
  // The enum converts to a plain int, 600 on Qt 6's scale from 1 to 1000, which is the number a
  // QML font.weight takes.
  int titleMediumWeight() const { return QFont::DemiBold; }
  int titleSmallSize() const { return 14; }
  int bodyLargeSize() const { return 14; }
  // Light is 300. bodyMediumSize and titleSmallSize are 14 as well, so weight is what sets this
  // style apart from them.
  int bodyLargeWeight() const { return QFont::Light; }
  int bodyMediumSize() const { return 14; }
  int bodySmallSize() const { return 12; }
  QColor bodySmallColor() const { return QColor::fromRgba(0xFFFFFFFFU); }

  // Shared palette.
  QColor chipTextColor() const { return QColor::fromRgba(0xFF819DDEU); }
  // fromRgbF() takes fractions from 0 to 1, so hex channels are divided by 255. The divisor must
  // stay 255.0: in whole numbers 0x31 / 255 is 0, and the red would be lost. This is the primary
  // blue at 0.35.
  QColor selectionTagChipBorder() const { return QColor::fromRgbF(0x31 / 255.0, 0x6B / 255.0, 1, 0.35); }
  // The result depends on what lies below: over the background colour, red comes to 0.6 * 44 + 0.4
  // * 18, about 34.
  QColor cardBackground2() const { return QColor::fromRgbF(0x2C / 255.0, 0x2C / 255.0, 0x2E / 255.0, 0.6); }
  QColor quaternaryFill() const { return QColor::fromRgbF(0x74 / 255.0, 0x74 / 255.0, 0x80 / 255.0, 0.18); }
  // The same grey as quaternaryFill, a little stronger: over black its red of 116 comes to about
  // 28 here and about 21 there.
  QColor tertiaryFill() const { return QColor::fromRgbF(0x74 / 255.0, 0x74 / 255.0, 0x80 / 255.0, 0.24); }
  // The number in these four names is the share of white in percent, so another strength calls for
  // another name. Over the background colour, this one lifts red from 18 to about 37.
  QColor dividerGlass8() const { return QColor::fromRgbF(1, 1, 1, 0.08); }
  QColor dividerGlass10() const { return QColor::fromRgbF(1, 1, 1, 0.10); }
  QColor dividerGlass15() const { return QColor::fromRgbF(1, 1, 1, 0.15); }
  QColor dividerGlass30() const { return QColor::fromRgbF(1, 1, 1, 0.30); }
  int borderRadius() const { return 10; }
  int dialogRadius() const { return 8; }

  // Painted controls.
  QColor progressAccent() const { return QColor::fromRgba(0xFF316BFFU); }
  QColor spinnerColor() const { return QColor::fromRgba(0xFFFFFFFFU); }
  QColor spinnerTrack() const { return QColor::fromRgba(0xFF48484AU); }
  QColor spinnerBorder() const { return QColor::fromRgba(0xFF565658U); }
  // A SpinnerPainter of this size with spinnerStrokeWidth gets a radius of 12 - 1.5, that is 10.5.
  // A larger stroke eats into the radius, and one of 12 or more leaves nothing to paint.
  int spinnerSize() const { return 24; }
  // Whole milliseconds, the unit of a Qt Quick animation's duration: this is one second.
  int spinnerTurnMs() const { return 1000; }
  // The same as SpinnerPainter's own default. It is a qreal because an int would cut it down to 1.
  qreal spinnerStrokeWidth() const { return 1.5; }
  QColor sliderActive() const { return QColor::fromRgba(0xFF3DFCA6U); }
  QColor sliderThumb() const { return QColor::fromRgba(0xFFFFFFFFU); }

  // The dark system fill behind the slider's unfilled part.
  QColor sliderTrack() const { return QColor::fromRgba(0x5B787880U); }
  int sliderAnimationMs() const { return 500; }
  // Equal to the default stroke of ProgressRingPainter, which keeps a copy of the number; a change
  // here does not reach a ring that leaves its strokeWidth unset.
  qreal ringStrokeWidth() const { return 3; }

  // Pages of the flow.
  QColor signInBackground() const { return QColor::fromRgba(0xFF000000U); }
  int signInTitleSize() const { return 13; }
  int signInSpinnerSize() const { return 36; }
  // feedSpinnerSize and feedSpinnerStroke hold the same 36 and 4 as this pair, so either place can
  // change without the other.
  qreal signInSpinnerStroke() const { return 4; }
  int signInErrorWidth() const { return 250; }
  int signInErrorIconSize() const { return 32; }
  int qrViewWidth() const { return 172; }
  int qrCodeSize() const { return 90; }
  // Counted on both sides, the margin makes a box of 90 + 2 * 5 = 100 around the code, which
  // leaves 72 of the 172 in qrViewWidth.
  int qrCodeMargin() const { return 5; }
  int qrCodeBoxRadius() const { return 8; }
  // Stays white in a dark theme: QR readers expect dark modules on a light ground, with a light
  // border around them.
  QColor qrCodeBackground() const { return QColor::fromRgba(0xFFFFFFFFU); }
  QColor minVersionWallBackground() const { return QColor::fromRgba(0xFF0D0D0DU); }
  int minVersionWallLogoWidth() const { return 110; }
  int minVersionWallMessageSize() const { return 15; }

  // Images shipped with the screens.
  QUrl vorlaneLogo() const {
    // A qrc URL names a file built into the program, and the compiler does not check it: a wrong
    // path shows up when the image is loaded. An SVG can be drawn sharp at any size, while the PNG
    // files below have a fixed number of pixels.
    return QUrl(QStringLiteral("qrc:/qt/qml/Vorlane/Common/assets/vectors/logo/vorlane_logo.svg"));
  }
  QUrl qrCodeIcon() const {
    return QUrl(QStringLiteral("qrc:/qt/qml/Vorlane/Common/assets/icons/qr_code/qr_code.png"));
  }
  QUrl assetCardCcZeroIcon() const {
    // Resource paths are case sensitive, so the capital C in assetCard has to match the folder's
    // name.
    return QUrl(QStringLiteral("qrc:/qt/qml/Vorlane/Common/assets/icons/assetCard/cc_zero.png"));
  }
  QUrl assetCardCcIcon() const {
    return QUrl(QStringLiteral("qrc:/qt/qml/Vorlane/Common/assets/icons/assetCard/cc.png"));
  }
  QUrl assetCardAnimationIcon() const {
    return QUrl(QStringLiteral("qrc:/qt/qml/Vorlane/Common/assets/icons/assetCard/asset_animation.png"));
  }
  QUrl assetCardSpeakerIcon() const {
    return QUrl(QStringLiteral("qrc:/qt/qml/Vorlane/Common/assets/icons/assetCard/speaker.png"));
  }
  int assetCardMarkSize() const { return 22; }

  // Feed views: panels of a paged feed.
  QColor feedPanelText() const { return QColor::fromRgbF(1, 1, 1, 0.9); }
  int feedPanelTextSize() const { return 16; }
  int feedSpinnerDelayMs() const { return 250; }
  int feedSpinnerSize() const { return 36; }
  qreal feedSpinnerStroke() const { return 4; }
  // Ten milliseconds of delay followed by the 480 of feedRetryScrollMs come to 490 in all, just
  // under half a second.
  int feedRetryScrollDelayMs() const { return 10; }
  int feedRetryScrollMs() const { return 480; }

  // Asset grid: header, cards and their marks.
  QColor assetTitleText() const { return QColor::fromRgbF(1, 1, 1, 0.9); }
  // The colorOnSurface grey at 0.7. It is spelled out in channels and does not follow when
  // colorOnSurface changes.
  QColor assetSearchHint() const { return QColor::fromRgbF(0xC7 / 255.0, 0xC6 / 255.0, 0xCA / 255.0, 0.7); }
  // The tertiary grey at half strength, so a picture or card below it stays visible; tertiary
  // itself is opaque and would cover it.
  QColor assetCardHover() const { return QColor::fromRgbF(0x34 / 255.0, 0x35 / 255.0, 0x38 / 255.0, 0.5); }
  // The surface colour at 0.8: a fifth of what lies below still shows, so pure white under it
  // comes out with a red of about 72.
  QColor assetInfoOverlay() const { return QColor::fromRgbF(0x1A / 255.0, 0x1B / 255.0, 0x1E / 255.0, 0.8); }
  QColor assetCubeGrey() const { return QColor::fromRgba(0xFF999999U); }

  // Block list: header, rows and their selection.
  int blockHeaderHeight() const { return 38; }
  QColor blockHeaderTitle() const { return QColor::fromRgbF(1, 1, 1, 0.2); }
  // The primary blue at 0.3. Over the background colour it comes to about 27, 45, 92, a dark blue
  // that white text can still be read on.
  QColor blockRowSelected() const { return QColor::fromRgbF(0x31 / 255.0, 0x6B / 255.0, 1, 0.3); }
  // The same number as surface, so the stripe shows on the darker background colour but would
  // vanish on a panel that is itself in the surface colour.
  QColor blockRowStripe() const { return QColor::fromRgba(0xFF1A1B1EU); }
  int blockRowRadius() const { return 8; }
  // A factor for an item's opacity, not a colour. It multiplies with the alpha the text already
  // has: a colour at 0.9 ends at 0.54.
  qreal blockCellTextOpacity() const { return 0.6; }

  // Network images, avatars and the corner icons of a build.
  int imageFadeMs() const { return 240; }
  // sceneThumbBackground, imageDisplayBackground and indicatorDarkFill repeat this near black.
  QColor displayPictureBackground() const { return QColor::fromRgba(0xFF151517U); }
  int displayPictureSize() const { return 40; }
  // Three quarters of displayPictureSize. Nothing computes one from the other, so a new picture
  // size needs a new number here to keep the proportion.
  int displayPictureInitialSize() const { return 30; }
  int toastWidth() const { return 400; }
  int toastAnimationMs() const { return 500; }

  // Dialogs and toasts.
  QColor modalBarrier() const { return QColor::fromRgbF(0, 0, 0, 0.54); }
  // Slightly weaker than modalBarrier: white below comes to about 128 here and about 117 there.
  QColor slideBarrier() const { return QColor::fromRgbF(0, 0, 0, 0.5); }
  QColor errorMessageBox() const { return QColor::fromRgbF(1, 1, 1, 0.05); }
  QColor errorTraceText() const { return QColor::fromRgbF(1, 1, 1, 0.7); }
  // Where this family is not installed, Qt's font matching picks another one, which need not have
  // characters of equal width.
  QString monoFamily() const { return QStringLiteral("DejaVu Sans Mono"); }
  int labelSmallSize() const { return 11; }
  int labelLargeSize() const { return 14; }
  // Medium is 500, between normal text at 400 and the DemiBold of titleMediumWeight at 600.
  int labelLargeWeight() const { return QFont::Medium; }

  // Small controls.
  QColor chipBackground() const { return QColor::fromRgbF(0x13 / 255.0, 0x21 / 255.0, 0x40 / 255.0, 0.5); }
  QColor buildingTrackLight() const { return QColor::fromRgbF(1, 1, 1, 0.15); }
  // The light pair suits dark ground and the dark pair pale ground: white at any alpha leaves pure
  // white unchanged, while black at 0.25 brings it down to about 191.
  QColor buildingIconLight() const { return QColor::fromRgbF(1, 1, 1, 0.25); }
  QColor buildingTrackDark() const { return QColor::fromRgbF(0, 0, 0, 0.25); }
  QColor buildingIconDark() const { return QColor::fromRgbF(0x3A / 255.0, 0x3A / 255.0, 0x3C / 255.0, 0.5); }
  // Over the background colour this brings red to about 108, well below the 255 of plain white
  // text. disabledFill, at 0.12, gives about 46, so disabled text stays readable on a disabled
  // box.
  QColor disabledText() const { return QColor::fromRgbF(1, 1, 1, 0.38); }

  // The scene detail's status panel and graphics.
  QColor sceneButtonFill() const { return QColor::fromRgba(0xFF2A2A2DU); }
  // One step below sceneButtonFill in red and green, a difference hardly visible; sceneRingTrack
  // holds exactly this number.
  QColor sceneTooltipBox() const { return QColor::fromRgba(0xFF29292DU); }
  QColor sceneRingTrack() const { return QColor::fromRgba(0xFF29292DU); }
  QColor sceneErrorRed() const { return QColor::fromRgba(0xFFFF4646U); }

  // The scene page.
  QColor sceneAccentBlue() const { return QColor::fromRgba(0xFF4C82FFU); }
  QColor sceneTabUnselected() const { return QColor::fromRgba(0xFF565656U); }
  // Repeated in sceneEditingOff.
  QColor sceneHubEditing() const { return QColor::fromRgba(0xFF757575U); }
  QColor sceneWarningOrange() const { return QColor::fromRgba(0xFFFF9500U); }
  QColor sceneHeaderTitle() const { return QColor::fromRgbF(1, 1, 1, 0.9); }
  QColor sceneNotDownloaded() const { return QColor::fromRgba(0xFF545457U); }
  // Alpha 3D is 61 of 255, about 0.24, which makes this the packed spelling of tertiaryFill.
  QColor sceneIndeterminate() const { return QColor::fromRgba(0x3D747480U); }
  QColor sceneThumbBackground() const { return QColor::fromRgba(0xFF151517U); }
  // Behind a still's thumbnail while it loads.
  QColor imageDisplayBackground() const { return QColor::fromRgba(0xFF151517U); }
  QColor sceneBadgeShade() const { return QColor::fromRgbF(0, 0, 0, 0.25); }
  QColor sceneShadeStrong() const { return QColor::fromRgba(0xFF000000U); }
  // Black with no alpha. A gradient from sceneShadeStrong to this one changes in alpha alone and
  // passes half-strength black midway.
  QColor sceneShadeClear() const { return QColor::fromRgba(0x00000000U); }

  // The render page: black behind the media, and the box of a render not loaded yet.
  QColor renderPageBackground() const { return QColor::fromRgba(0xFF000000U); }
  QColor renderLoadingBackground() const { return QColor::fromRgba(0xFF1C1C1CU); }
  // Barely visible by design of its number: white below drops from 255 to about 242.
  QColor imageLoadingShade() const { return QColor::fromRgbF(0, 0, 0, 0.05); }

  // Shades of a theme colour, so that views never write a colour of their own.
  QColor iconTint() const { return QColor::fromRgba(0xFFFFFFFFU); }
  QColor inputPlaceholder() const { return QColor::fromRgbF(1, 1, 1, 0.5); }
  QColor disabledFill() const { return QColor::fromRgbF(1, 1, 1, 0.12); }

  // Main window
  int navigationColumnWidth() const { return 224; }
  // Together with the navigation column this takes 644 units, so in a narrower window the two
  // would overlap if they stand at opposite edges.
  int endDrawerWidth() const { return 420; }
  QColor workspaceSelectorBox() const { return QColor::fromRgba(0xFF1D2435U); }
  QColor workspaceSelectorBorder() const { return QColor::fromRgba(0xFF243254U); }
  // The lighter blue of sceneAccentBlue, also held by jobsProgressFill and sceneEditingOn. It is
  // not primary, whose red is 49 where this one has 76.
  QColor workspaceSelectorText() const { return QColor::fromRgba(0xFF4C82FFU); }
  QColor connectionsLabel() const { return QColor::fromRgbF(1, 1, 1, 0.3); }
  QColor connectedDot() const { return QColor::fromRgba(0xFF34C759U); }
  QColor connectingText() const { return QColor::fromRgba(0xFFFFD60AU); }
  // Opaque, like connectedDot and connectingText, so the three hues look the same whatever they
  // are drawn on. error, sceneErrorRed and jobsErrorIcon are separate reds with other numbers.
  QColor connectionsError() const { return QColor::fromRgba(0xFFFF453AU); }
  QColor blenderLogoTint() const { return QColor::fromRgba(0xFF999999U); }
  QUrl assetsTabIcon() const {
    return QUrl(QStringLiteral("qrc:/qt/qml/Vorlane/Common/assets/icons/tab_icons/assets.png"));
  }
  QUrl settingsTabIcon() const {
    return QUrl(QStringLiteral("qrc:/qt/qml/Vorlane/Common/assets/icons/tab_icons/settings.png"));
  }
  QUrl blenderLogo() const {
    return QUrl(QStringLiteral("qrc:/qt/qml/Vorlane/Common/assets/vectors/logo/blender_logo.svg"));
  }

  // Cloud jobs panel and its cards.
  QUrl cloudProcessingImage() const {
    // This file lies directly in the vectors folder, while the two logos are in its logo folder.
    return QUrl(QStringLiteral("qrc:/qt/qml/Vorlane/Common/assets/vectors/cloud_processing.svg"));
  }
  QColor jobsText50() const { return QColor::fromRgbF(1, 1, 1, 0.5); }

  // Secondary texts of the asset pages: the on-background colour at half strength.
  QColor fadedOnBackground() const { return QColor::fromRgbF(1, 1, 1, 0.5); }
  // The number in the name is the percentage of white, as in jobsText50, so name and value have to
  // change together.
  QColor jobsText80() const { return QColor::fromRgbF(1, 1, 1, 0.8); }
  QColor jobsCellLabel() const { return QColor::fromRgbF(1, 1, 1, 0.4); }
  // More than twice as strong as jobsCellLabel: over the background colour red comes to about 219
  // here and about 113 there, which sets the value off from its label.
  QColor jobsCellValue() const { return QColor::fromRgbF(1, 1, 1, 0.85); }
  QColor jobsProgressTrack() const { return QColor::fromRgbF(1, 1, 1, 0.1); }
  QColor jobsProgressFill() const { return QColor::fromRgba(0xFF4C82FFU); }
  QColor jobsErrorIcon() const { return QColor::fromRgba(0xFFFF3B30U); }
  // Just short of white, 251 of 255 in each channel, so at half strength it is hardly told apart
  // from jobsText50.
  QColor jobsMessageText() const { return QColor::fromRgbF(0xFB / 255.0, 0xFB / 255.0, 0xFB / 255.0, 0.5); }

  // Scenes list and its header indicators
  QColor creditsDot() const { return QColor::fromRgba(0xFF3DFCA6U); }
  QColor jobsBadge() const { return QColor::fromRgba(0xFF316BFFU); }
  QColor sceneEditingOn() const { return QColor::fromRgba(0xFF4C82FFU); }
  // Grey against the blue of sceneEditingOn. Both are opaque, so the state is told by hue and not
  // by fading.
  QColor sceneEditingOff() const { return QColor::fromRgba(0xFF757575U); }
  QColor indicatorFill() const { return QColor::fromRgba(0xFF2C2C30U); }
  // About half as bright as indicatorFill, with a red of 21 against 44, and only slightly above
  // the background colour's 18.
  QColor indicatorDarkFill() const { return QColor::fromRgba(0xFF151517U); }
};

}  // namespace vorlane
