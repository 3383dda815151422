"""The benchmark's closing table: each figure of ザクリモ beside its target, the peers' figures beside
it with ザクリモ's as a multiple of theirs, and a verdict."""

import unicodedata

GAME = "ザクリモ"


def _width(text):
    return sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in text)


def _pad(text, width):
    return text + " " * max(0, width - _width(text))


def _ratio(game, peer):
    if peer <= 0:
        return "×∞" if game > 0 else "×1"
    r = game / peer
    return f"×{r:.2f}" if r < 1 else (f"×{r:.1f}" if r < 100 else f"×{r:.0f}")


class Report:
    def __init__(self):
        self.peer_names = []
        self.rows = []  # (figure, {program: text}, target, met: True, False or None)
        self.notes = []

    def peers(self, names):
        self.peer_names = names

    def note(self, text):
        self.notes.append(text)

    def game_only(self, figure, measured, target, met):
        self.rows.append((figure, {GAME: measured}, target, met))

    def row(self, figure, medians, key, fmt, target="", met=None, ratio=False, detail=None, scale=1.0):
        """A side-by-side figure: medians[program][key], scaled and formatted; with ratio, each
        peer's text also shows ザクリモ's figure as a multiple of the peer's."""
        game = medians[GAME]
        texts = {GAME: fmt.format(game[key] * scale) + (f" ({detail.format(**game)})" if detail else "")}
        for name in self.peer_names:
            if key in medians[name]:
                value = medians[name][key]
                texts[name] = fmt.format(value * scale) + (f" ({_ratio(game[key], value)})" if ratio else "")
        self.rows.append((figure, texts, target, met))

    def all_met(self):
        return all(met is not False for _, _, _, met in self.rows)

    def print(self):
        columns = [GAME] + self.peer_names
        widths = [max([_width("Figure")] + [_width(r[0]) for r in self.rows])]
        widths += [max([_width(c)] + [_width(r[1].get(c, "")) for r in self.rows]) for c in columns]
        widths.append(max([_width("target")] + [_width(r[2]) for r in self.rows]))
        header = ["Figure"] + columns + ["target"]
        print("  ".join(_pad(h, w) for h, w in zip(header, widths)))
        for figure, texts, target, met in self.rows:
            cells = [figure] + [texts.get(c, "—") for c in columns] + [target]
            verdict = {True: "ok", False: "MISSED", None: ""}[met]
            print("  ".join(_pad(c, w) for c, w in zip(cells, widths)) + "  " + verdict)
        if self.peer_names:
            print(f"\n×N: {GAME}'s figure is N times the peer's (medians of the alternating runs).")
        for text in self.notes:
            print("note: " + text)
