# Small helpers that write the resource compiler's text form for the
# program's dialog layouts and menus (see resources/QWrscText.h).
import os


def q(text):
    return '"' + text.replace('\\', '\\\\').replace('"', '\\"').replace('\n', '\\n').replace('\t', '\\t') + '"'


def frame(x, y, w, h):
    return 'frame = { x = %d y = %d width = %d height = %d }' % (x, y, w, h)


class W:
    """One window record: class, fields, children."""

    def __init__(self, cls, name=None, x=0, y=0, w=0, h=0, **f):
        self.cls, self.name, self.geom, self.f = cls, name, (x, y, w, h), f
        self.children = f.pop('children', [])

    def lines(self, ind):
        p = '    ' * ind
        out = [p + self.cls + ' {']
        if self.name:
            out.append(p + '    name = ' + q(self.name))
        out.append(p + '    ' + frame(*self.geom))
        for k, v in self.f.items():
            if v is None:
                continue
            if isinstance(v, bool):
                v = 1 if v else 0
            if isinstance(v, str) and not v.startswith(('{', '[', '"', '0x')):
                v = q(v)
            out.append(p + '    %s = %s' % (k, v))
        if self.children:
            out.append(p + '    children = [')
            for c in self.children:
                out += c.lines(ind + 2)
            out.append(p + '    ]')
        out.append(p + '}')
        return out


def font(face, size, bold=False):
    return '{ face = %s pointSize = %d%s }' % (q(face), size, ' bold = 1' if bold else '')


def entries(texts):
    return '{ count = %d array = { items = [ %s ] } }' % (len(texts), ' '.join(q(t) for t in texts))


def callback(cls, method):
    return '%s %s' % (q(cls), q(method))


# ---- controls ----
def label(name, x, y, w, text, h=18, align=1, **f):
    return W('GkTextBox', name, x, y, w, h, text=text, alignment=align, **f)


def note(name, x, y, w, h, text, **f):
    return W('GkTextBox', name, x, y, w, h, text=text, alignment=1, **f)


def edit(name, x, y, w, limit=0, text=None, h=22, **f):
    f.setdefault('style', '0x0001')
    return W('QWEditLine', name, x, y, w, h, text=text, textLimit=limit or None, **f)


def editbox(name, x, y, w, h, limit=0, **f):
    f.setdefault('style', '0x0005')
    return W('GkEditBox', name, x, y, w, h, textLimit=limit or None, **f)


def button(name, x, y, w, text, default=False, h=26, **f):
    return W('GkPushButton', name, x, y, w, h, text=text, default=default or None, **f)


def check(name, x, y, w, text, checked=False, h=20, **f):
    return W('GkCheckBox', name, x, y, w, h, text=text, checked=checked or None, **f)


def radio(name, x, y, w, text, checked=False, h=20, **f):
    return W('GkRadioButton', name, x, y, w, h, text=text, checked=checked or None, **f)


def combo(name, x, y, w, items=(), selected=None, h=24, **f):
    return W('GkComboBox', name, x, y, w, h, entries=entries(items) if items else None,
             selected=selected, **f)


def listbox(name, x, y, w, h, multi=False, **f):
    f.setdefault('style', '0x0001')
    return W('GkMultiListBox' if multi else 'GkListBox', name, x, y, w, h, **f)


def group(name, x, y, w, h, text, children, exclusive=True, current=None, **f):
    """A captioned group whose radio buttons exclude one another."""
    members = [i for i, c in enumerate(children) if c.cls == 'GkRadioButton']
    if current is None:
        checked = [k for k, i in enumerate(members) if children[i].f.get('checked')]
        current = checked[0] if checked else 0
    return W('GkExclusiveGroup', name, x, y, w, h, text=text,
             members='[ ' + ' '.join(str(m) for m in members) + ' ]', current=current,
             buttonClass='GkRadioButton', children=children, **f)


def box(x, y, w, h, text, children=(), **f):
    """A captioned frame around controls that belong together."""
    return W('GkGroup', None, x, y, w, h, text=text, children=list(children), **f)


def radios(x, y, w, texts, names=None, step=24, checked=0):
    names = names or [None] * len(texts)
    return [radio(n, x, y + i * step, w, t, checked=(i == checked)) for i, (n, t) in enumerate(zip(names, texts))]


def ok_cancel(dw, dh, ok='okButton', cancel='ButtonCancel', ok_text='OK', cancel_text='Cancel', width=84):
    y = dh - 38
    return [button(ok, dw - 2 * width - 20, y, width, ok_text, default=True),
            button(cancel, dw - width - 12, y, width, cancel_text,
                   click=callback('GkDialog', 'cancelPressed'))]


def dialog(name, title, w, h, children, default=None, focus=None):
    archived = [c for c in children]
    d = W('GkDialog', name, 0, 0, w, h, title=title, children=archived)
    if default is not None:
        idx = [c.name for c in archived].index(default) + 1
        d.f['defaultButton'] = idx
    names = [c.name for c in archived]
    if focus in names:  # a control inside a group takes the focus from the program
        d.f['focus'] = names.index(focus) + 1
    return d


def write(folder, name, comment, obj):
    text = ''.join('# ' + line + '\n' for line in comment.strip().split('\n'))
    lines = obj.lines(0)
    lines[0] = 'resource %s %s' % (q(name), lines[0])
    text += '\n'.join(lines) + '\n'
    with open(os.path.join(folder, name + '.rsc'), 'w') as f:
        f.write(text)
