pragma Singleton
import QtQuick
import Vorlane.Common

// The one dark theme: its fixed values (ThemeValues, theme_values.h), the controls' palette, the
// easing curves, the width breakpoints and the shades made from a colour.
ThemeValues {
    id: theme

    // Soft shadows: black at the given opacity.
    function shadowOf(alpha) { return Qt.rgba(0, 0, 0, alpha) }

    // An image among the shared assets, from its path under them ("assets/icons/...").
    function assetUrl(path: string): url { return Qt.resolvedUrl(path) }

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

    // A colour 10 % of the way to black.
    function darkenedTenth(c: color): color { return Qt.rgba(c.r * 0.9, c.g * 0.9, c.b * 0.9, c.a) }

    // Easing curves as cubic Bézier segments (Easing.BezierSpline).
    readonly property var standardCurve: [0.2, 0, 0, 1, 1, 1]
    readonly property var emphasizedCurve: [0.05, 0, 0.133333, 0.06, 0.166666, 0.4, 0.208333, 0.82, 0.25, 1, 1, 1]

    // "DESKTOP" from 1300, "TABLET" from 1152, none below.
    function breakpoint(width) {
        if (width >= 1300) return "DESKTOP"
        if (width >= 1152) return "TABLET"
        return ""
    }

    function withAlpha(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }
    function pressedShade(c) { return Qt.darker(c, 1.2) }
    function hoveredShade(c) { return Qt.lighter(c, 1.1) }
}
