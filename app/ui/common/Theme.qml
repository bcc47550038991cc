pragma Singleton
import QtQuick

// The one dark theme, its text styles, the shared palette and the width breakpoints.
QtObject {
    id: theme
    readonly property color primary: "#316BFF"
    readonly property color colorOnPrimary: "#003064"
    readonly property color primaryContainer: "#00468D"
    readonly property color colorOnPrimaryContainer: "#D6E3FF"
    readonly property color secondary: "#33FFFFFF"
    readonly property color colorOnSecondary: "#283141"
    readonly property color secondaryContainer: "#292A2D"
    readonly property color colorOnSecondaryContainer: "#DAE2F9"
    readonly property color tertiary: "#343538"
    readonly property color colorOnTertiary: "#9E9EA6"
    readonly property color tertiaryContainer: "#383B43"
    readonly property color colorOnTertiaryContainer: "#F9D8FD"
    readonly property color error: "#FFB4AB"
    readonly property color colorOnError: "#690005"
    readonly property color errorContainer: "#BD0714"
    readonly property color colorOnErrorContainer: "#FFDAD6"
    readonly property color surface: "#1A1B1E"
    readonly property color colorOnSurface: "#C7C6CA"
    readonly property color surfaceVariant: "#1E2023"
    readonly property color colorOnSurfaceVariant: "#808080"
    readonly property color outline: "#8E9099"
    readonly property color outlineVariant: "#44474E"
    readonly property color shadow: "#000000"
    readonly property color scrim: "#000000"
    readonly property color inverseSurface: "#E3E2E6"
    readonly property color colorOnInverseSurface: "#1A1B1E"
    readonly property color inversePrimary: "#005DB8"
    readonly property color surfaceTint: "#AAC7FF"
    readonly property color background: "#121316"
    readonly property color colorOnBackground: "#FFFFFF"

    // Text styles: size and weight.
    readonly property int titleLargeSize: 22
    readonly property int titleMediumSize: 16
    readonly property int titleMediumWeight: Font.DemiBold
    readonly property int titleSmallSize: 14
    readonly property int bodyLargeSize: 14
    readonly property int bodyLargeWeight: Font.Light
    readonly property int bodyMediumSize: 14
    readonly property int bodySmallSize: 12
    readonly property color bodySmallColor: "#FFFFFF"

    // Shared palette.
    readonly property color chipTextColor: "#819DDE"
    readonly property color selectionTagChipBorder: Qt.rgba(0x31 / 255, 0x6B / 255, 1, 0.35)
    readonly property color cardBackground2: Qt.rgba(0x2C / 255, 0x2C / 255, 0x2E / 255, 0.6)
    readonly property color quaternaryFill: Qt.rgba(0x74 / 255, 0x74 / 255, 0x80 / 255, 0.18)
    readonly property color tertiaryFill: Qt.rgba(0x74 / 255, 0x74 / 255, 0x80 / 255, 0.24)
    readonly property color dividerGlass8: Qt.rgba(1, 1, 1, 0.08)
    readonly property color dividerGlass10: Qt.rgba(1, 1, 1, 0.10)
    readonly property color dividerGlass15: Qt.rgba(1, 1, 1, 0.15)
    readonly property color dividerGlass30: Qt.rgba(1, 1, 1, 0.30)
    readonly property int borderRadius: 10
    readonly property int dialogRadius: 8
    // Soft shadows: black at the given opacity.
    function shadowOf(alpha) { return Qt.rgba(0, 0, 0, alpha) }

    // Painted controls.
    readonly property color progressAccent: "#316BFF"
    readonly property color spinnerColor: "#FFFFFF"
    readonly property color spinnerTrack: "#48484A"
    readonly property color spinnerBorder: "#565658"
    readonly property int spinnerSize: 24
    readonly property int spinnerTurnMs: 1000
    readonly property real spinnerStrokeWidth: 1.5
    readonly property color sliderActive: "#3DFCA6"
    readonly property color sliderThumb: "#FFFFFF"
    // The dark system fill behind the slider's unfilled part.
    readonly property color sliderTrack: "#5B787880"
    readonly property int sliderAnimationMs: 500
    readonly property real ringStrokeWidth: 3

    // Pages of the flow.
    readonly property color signInBackground: "#000000"
    readonly property int signInTitleSize: 13
    readonly property int signInSpinnerSize: 36
    readonly property real signInSpinnerStroke: 4
    readonly property int signInErrorWidth: 250
    readonly property int signInErrorIconSize: 32
    readonly property int qrViewWidth: 172
    readonly property int qrCodeSize: 90
    readonly property int qrCodeMargin: 5
    readonly property int qrCodeBoxRadius: 8
    readonly property color qrCodeBackground: "#FFFFFF"
    readonly property color minVersionWallBackground: "#0D0D0D"
    readonly property int minVersionWallLogoWidth: 110
    readonly property int minVersionWallMessageSize: 15

    // Images shipped with the screens.
    readonly property url vorlaneLogo: Qt.resolvedUrl("assets/vectors/logo/vorlane_logo.svg")
    readonly property url qrCodeIcon: Qt.resolvedUrl("assets/icons/qr_code/qr_code.png")
    readonly property url assetCardCcZeroIcon: Qt.resolvedUrl("assets/icons/assetCard/cc_zero.png")
    readonly property url assetCardCcIcon: Qt.resolvedUrl("assets/icons/assetCard/cc.png")
    readonly property url assetCardAnimationIcon: Qt.resolvedUrl("assets/icons/assetCard/asset_animation.png")
    readonly property url assetCardSpeakerIcon: Qt.resolvedUrl("assets/icons/assetCard/speaker.png")
    // An image among the shared assets, from its path under them ("assets/icons/...").
    function assetUrl(path: string): url { return Qt.resolvedUrl(path) }
    readonly property int assetCardMarkSize: 22

    // What every Qt Quick control draws with, in the roles the Basic style reads. The root view
    // gives it to its window, so popups and dialogs parented there follow it as well.
    readonly property Palette controlsPalette: Palette {
        window: theme.surface
        windowText: theme.colorOnSurface
        base: theme.surfaceVariant
        alternateBase: theme.secondaryContainer
        text: theme.colorOnSurface
        placeholderText: theme.colorOnSurfaceVariant
        button: theme.tertiaryContainer
        buttonText: theme.colorOnBackground
        brightText: theme.colorOnBackground
        highlight: theme.primary
        highlightedText: theme.colorOnBackground
        // Basic fills busy and progress indicators, sliders and switches with "dark".
        dark: theme.primary
        mid: theme.outlineVariant
        midlight: theme.tertiary
        light: theme.secondaryContainer
        shadow: theme.shadow
        toolTipBase: theme.surfaceVariant
        toolTipText: theme.colorOnSurface
        link: theme.primary
        linkVisited: theme.inversePrimary
        disabled.windowText: theme.colorOnSurfaceVariant
        disabled.text: theme.colorOnSurfaceVariant
        disabled.buttonText: theme.colorOnSurfaceVariant
        disabled.brightText: theme.colorOnSurfaceVariant
        disabled.highlight: theme.outlineVariant
        disabled.base: theme.surface
    }

    // Feed views: panels of a paged feed.
    readonly property color feedPanelText: Qt.rgba(1, 1, 1, 0.9)
    readonly property int feedPanelTextSize: 16
    readonly property int feedSpinnerDelayMs: 250
    readonly property int feedSpinnerSize: 36
    readonly property real feedSpinnerStroke: 4
    readonly property int feedRetryScrollDelayMs: 10
    readonly property int feedRetryScrollMs: 480

    // Asset grid: header, cards and their marks.
    readonly property color assetTitleText: Qt.rgba(1, 1, 1, 0.9)
    readonly property color assetSearchHint: Qt.rgba(0xC7 / 255, 0xC6 / 255, 0xCA / 255, 0.7)
    readonly property color assetCardHover: Qt.rgba(0x34 / 255, 0x35 / 255, 0x38 / 255, 0.5)
    readonly property color assetInfoOverlay: Qt.rgba(0x1A / 255, 0x1B / 255, 0x1E / 255, 0.8)
    readonly property color assetCubeGrey: "#999999"
    // A colour 10 % of the way to black.
    function darkenedTenth(c: color): color { return Qt.rgba(c.r * 0.9, c.g * 0.9, c.b * 0.9, c.a) }

    // Block list: header, rows and their selection.
    readonly property int blockHeaderHeight: 38
    readonly property color blockHeaderTitle: Qt.rgba(1, 1, 1, 0.2)
    readonly property color blockRowSelected: Qt.rgba(0x31 / 255, 0x6B / 255, 1, 0.3)
    readonly property color blockRowStripe: "#1A1B1E"
    readonly property int blockRowRadius: 8
    readonly property real blockCellTextOpacity: 0.6

    // Network images, avatars and the corner icons of a build.
    readonly property int imageFadeMs: 240
    readonly property color displayPictureBackground: "#151517"
    readonly property int displayPictureSize: 40
    readonly property int displayPictureInitialSize: 30

    readonly property int toastWidth: 400
    readonly property int toastAnimationMs: 500

    // Dialogs and toasts.
    readonly property color modalBarrier: Qt.rgba(0, 0, 0, 0.54)
    readonly property color slideBarrier: Qt.rgba(0, 0, 0, 0.5)
    readonly property color errorMessageBox: Qt.rgba(1, 1, 1, 0.05)
    readonly property color errorTraceText: Qt.rgba(1, 1, 1, 0.7)
    readonly property string monoFamily: "DejaVu Sans Mono"
    readonly property int labelSmallSize: 11
    readonly property int labelLargeSize: 14
    readonly property int labelLargeWeight: Font.Medium
    // Easing curves as cubic Bézier segments (Easing.BezierSpline).
    readonly property var standardCurve: [0.2, 0, 0, 1, 1, 1]
    readonly property var emphasizedCurve: [0.05, 0, 0.133333, 0.06, 0.166666, 0.4, 0.208333, 0.82, 0.25, 1, 1, 1]

    // Small controls.
    readonly property color chipBackground: Qt.rgba(0x13 / 255, 0x21 / 255, 0x40 / 255, 0.5)
    readonly property color buildingTrackLight: Qt.rgba(1, 1, 1, 0.15)
    readonly property color buildingIconLight: Qt.rgba(1, 1, 1, 0.25)
    readonly property color buildingTrackDark: Qt.rgba(0, 0, 0, 0.25)
    readonly property color buildingIconDark: Qt.rgba(0x3A / 255, 0x3A / 255, 0x3C / 255, 0.5)
    readonly property color disabledText: Qt.rgba(1, 1, 1, 0.38)

    // The scene detail's status panel and graphics.
    readonly property color sceneButtonFill: "#2A2A2D"
    readonly property color sceneTooltipBox: "#29292D"
    readonly property color sceneRingTrack: "#29292D"
    readonly property color sceneErrorRed: "#FF4646"
    // The scene page.
    readonly property color sceneAccentBlue: "#4C82FF"
    readonly property color sceneTabUnselected: "#565656"
    readonly property color sceneHubEditing: "#757575"
    readonly property color sceneWarningOrange: "#FF9500"
    readonly property color sceneHeaderTitle: Qt.rgba(1, 1, 1, 0.9)
    readonly property color sceneNotDownloaded: "#545457"
    readonly property color sceneIndeterminate: "#3D747480"
    readonly property color sceneThumbBackground: "#151517"
    readonly property color sceneBadgeShade: Qt.rgba(0, 0, 0, 0.25)
    readonly property color sceneShadeStrong: "#000000"
    readonly property color sceneShadeClear: "#00000000"
    // The render page: black behind the media, and the box of a render not loaded yet.
    readonly property color renderPageBackground: "#000000"
    readonly property color renderLoadingBackground: "#1C1C1C"
    readonly property color imageLoadingShade: Qt.rgba(0, 0, 0, 0.05)

    // "DESKTOP" from 1300, "TABLET" from 1152, none below.
    function breakpoint(width) {
        if (width >= 1300) return "DESKTOP"
        if (width >= 1152) return "TABLET"
        return ""
    }

    // Shades of a theme colour, so that views never write a colour of their own.
    readonly property color iconTint: "white"
    readonly property color inputPlaceholder: Qt.rgba(1, 1, 1, 0.5)
    readonly property color disabledFill: Qt.rgba(1, 1, 1, 0.12)
    // Main window
    readonly property int navigationColumnWidth: 224
    readonly property int endDrawerWidth: 420
    readonly property color workspaceSelectorBox: "#1D2435"
    readonly property color workspaceSelectorBorder: "#243254"
    readonly property color workspaceSelectorText: "#4C82FF"
    readonly property color connectionsLabel: Qt.rgba(1, 1, 1, 0.3)
    readonly property color connectedDot: "#34C759"
    readonly property color connectingText: "#FFD60A"
    readonly property color connectionsError: "#FF453A"
    readonly property color blenderLogoTint: "#999999"
    readonly property url assetsTabIcon: Qt.resolvedUrl("assets/icons/tab_icons/assets.png")
    readonly property url settingsTabIcon: Qt.resolvedUrl("assets/icons/tab_icons/settings.png")
    readonly property url blenderLogo: Qt.resolvedUrl("assets/vectors/logo/blender_logo.svg")
    // Cloud jobs panel and its cards.
    readonly property url cloudProcessingImage: Qt.resolvedUrl("assets/vectors/cloud_processing.svg")
    readonly property color jobsText50: Qt.rgba(1, 1, 1, 0.5)
    // Secondary texts of the asset pages: the on-background colour at half strength.
    readonly property color fadedOnBackground: Qt.rgba(1, 1, 1, 0.5)
    readonly property color jobsText80: Qt.rgba(1, 1, 1, 0.8)
    readonly property color jobsCellLabel: Qt.rgba(1, 1, 1, 0.4)
    readonly property color jobsCellValue: Qt.rgba(1, 1, 1, 0.85)
    readonly property color jobsProgressTrack: Qt.rgba(1, 1, 1, 0.1)
    readonly property color jobsProgressFill: "#4C82FF"
    readonly property color jobsErrorIcon: "#FF3B30"
    readonly property color jobsMessageText: Qt.rgba(0xFB / 255, 0xFB / 255, 0xFB / 255, 0.5)
    function withAlpha(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }
    function pressedShade(c) { return Qt.darker(c, 1.2) }
    function hoveredShade(c) { return Qt.lighter(c, 1.1) }
    // Scenes list and its header indicators
    readonly property color creditsDot: "#3DFCA6"
    readonly property color jobsBadge: "#316BFF"
    readonly property color sceneEditingOn: "#4C82FF"
    readonly property color sceneEditingOff: "#757575"
    readonly property color indicatorFill: "#2C2C30"
    readonly property color indicatorDarkFill: "#151517"
}
