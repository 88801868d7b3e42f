<!DOCTYPE html>
<html>
<head>
<meta charset="windows-1252">
<title>Keyfarer</title>
<link rel="stylesheet" type="text/css" href="kfconnect.css">
</head>
<body>
<div class="connecting">
<img src="kfconnect.svg" width="48" height="48" alt="">
<p>Connecting...</p>
</div>
###001
<script type="text/javascript">
if (document.forms.length > 0) document.forms[0].submit();
</script>
</body>
</html>
