"""The [list] section the release-description fixtures of the publisher's tests start with."""

LIST_SECTION = """\
[list]
name = Quorvane update list
productname = Quorvane
productversion = 5.1.1
terminate =
terminatemsg =
"""
