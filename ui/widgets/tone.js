// The colour families a `tone` selects: 0 accent, 1 success, 2 warning,
// 3 danger, any other value neutral. `theme` is the Theme global, passed in
// so the caller's binding follows Theme.dark.
.pragma library

function background(theme, tone) {
    switch (tone) {
    case 0: return theme.accent_soft;
    case 1: return theme.success_soft;
    case 2: return theme.warning_soft;
    case 3: return theme.danger_soft;
    }
    return theme.track;
}

function foreground(theme, tone) {
    switch (tone) {
    case 0: return theme.accent;
    case 1: return theme.success;
    case 2: return theme.warning;
    case 3: return theme.danger;
    }
    return theme.text_muted;
}
