export { Button, IconButton, buttonClasses, type ButtonProps, type ButtonVariant, type ButtonSize } from './Button';
export { Card, Section, Divider } from './Card';
export { Field, Label, TextInput, Select, Toggle, SegmentedControl, Notice, controlClasses, type SegmentOption } from './Form';
export { Dialog } from './Dialog';
export { ConfirmInline } from './ConfirmInline';
export { Page, PageHeader } from './PageHeader';
export { EmptyState } from './EmptyState';
export { Icon, type IconName } from './icons';
export { cx } from './cx';
